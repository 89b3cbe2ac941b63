#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "linux/DBusFollower.h"

namespace varnel::linux_platform {

// The desktops' screen saver services on the session bus: the way each is named where users read it ("GNOME
// screen saver"), its bus name (also its interface) and its object.
struct ScreenSaverService {
    const char* way;
    const char* name;
    const char* path;
};
inline constexpr ScreenSaverService screenSaverServices[] = {
    {"screen saver", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"GNOME screen saver", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    {"MATE screen saver", "org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
};

// The desktop's screen savers on the session bus, as org.freedesktop.ScreenSaver, org.gnome.ScreenSaver and
// org.mate.ScreenSaver announce them: whether each is active, read with GetActive when it appears and then
// followed through its ActiveChanged signal. Reads never start a service that is only activatable: a
// desktop's helper started that way (GNOME's, outside GNOME) may exit at once and tell nothing.
class ScreenSaverWatch final : public QObject {
  public:
    // A service's report, by the name users read ("GNOME screen saver"): active or not, or nothing once the
    // service has left the bus.
    using Changed = std::function<void(const std::string& source, std::optional<bool> active)>;

    ScreenSaverWatch(QDBusConnection bus, Changed changed);
    ~ScreenSaverWatch() override;

    // Reads every service (the first time, or again); `done` runs once each has answered, failed to, or
    // left the bus. What they said is reported first.
    void refresh(std::function<void()> done);
    // Whether a service said it is active, as last heard.
    bool active() const;

  private:
    struct Service {
        std::string source;
        std::optional<bool> active;
        std::unique_ptr<DBusFollower> follower;
    };

    void report(Service& service, std::optional<bool> active);
    void checkSettled();

    Changed changed_;
    std::vector<std::unique_ptr<Service>> services_;
    std::vector<std::function<void()>> waiting_;
};

} // namespace varnel::linux_platform
