#pragma once

#include "engine/Platform.h"

namespace varnel::linux_platform {

// The short time of day in the user's locale (LC_TIME and friends, as Qt reads them).
class QtLocaleFormat final : public LocaleFormat {
public:
    std::string shortTime(Instant t) override;
};

} // namespace varnel::linux_platform
