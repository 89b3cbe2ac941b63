#pragma once

#include <QLocale>
#include <QTime>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// The short time of day in the user's locale (LC_TIME and friends, as Qt reads them).
class QtLocaleFormat final : public LocaleFormat {
  public:
    std::string shortTime(Instant t) override;
};

// The locale's short time without seconds, which some locales' short form has (C: "10:33:06"): a time
// shown to the minute, such as the end of a pause, never shows them.
QString shortTimeIn(const QLocale& locale, QTime time);

} // namespace varnel::linux_platform
