#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include "services/linux/DBusSignal.h"

namespace varnel::linux_platform {

// The desktop's screen saver on the session bus, as org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
// announce it: whether it is active, read with GetActive when the service appears and then followed through
// its ActiveChanged signal. Each report of either service goes to `changed` with that service's value.
class ScreenSaverWatch final : public QObject {
  public:
    using Changed = std::function<void(bool active)>;

    ScreenSaverWatch(QDBusConnection bus, Changed changed);
    ~ScreenSaverWatch() override;

    // `ready` runs once every service has answered its first GetActive or is known to be missing.
    void start(std::function<void()> ready);
    // A service that says it is active now.
    bool active() const;

  private:
    struct Service {
        QString name, path, interface;
        std::unique_ptr<QDBusServiceWatcher> watcher;
        std::unique_ptr<DBusSignal> signal;
        std::optional<bool> active;
        bool settled = false;
        std::uint64_t generation = 0; // answers from before the service last changed hands are dropped
    };

    void read(Service& service);
    void report(Service& service, bool active);
    void checkReady();

    QDBusConnection bus_;
    Changed changed_;
    std::vector<std::unique_ptr<Service>> services_;
    std::function<void()> ready_;
};

} // namespace varnel::linux_platform
