#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include "linux/DBusFollower.h"

namespace varnel::linux_platform {

// The freedesktop colour-scheme value (1 prefers dark, 2 prefers light, 0 states nothing), also wrapped in
// further variants as older portals answer it: true for dark, false for light, nothing otherwise.
std::optional<bool> colourSchemeDark(const QVariant& value);

// The desktop's preferred appearance: org.freedesktop.appearance color-scheme, read through the settings
// portal on the session bus when the portal appears and followed through its SettingChanged signal.
class PortalAppearance final : public QObject {
  public:
    // `changed` runs whenever the preference changes, also when it becomes unknown.
    PortalAppearance(QDBusConnection bus, std::function<void()> changed);
    ~PortalAppearance() override;

    // True for a dark appearance, false for a light one; nothing while the portal states no preference,
    // is missing or has not answered.
    std::optional<bool> prefersDark() const { return dark_; }
    // The first read has been answered (with a value or an error).
    bool settled() const { return settled_; }

  private:
    void set(std::optional<bool> dark);

    std::function<void()> changed_;
    std::optional<bool> dark_;
    bool settled_ = false;
    DBusFollower follower_;
};

} // namespace varnel::linux_platform
