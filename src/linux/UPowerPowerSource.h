#pragma once

#include <functional>

#include <QDBusConnection>

#include "engine/Platform.h"
#include "linux/DBusProperty.h"

namespace varnel::linux_platform {

// The power source from UPower (OnBattery) and the system's power saving from power-profiles-daemon
// (the "power-saver" profile). A missing service reads as mains power and no power saving.
class UPowerPowerSource final : public QObject, public PowerSource {
  public:
    explicit UPowerPowerSource(QDBusConnection bus);

    // `ready` runs once both services have answered their first read (or are known to be missing).
    void start(std::function<void()> ready);

    bool onBattery() override { return battery_; }
    bool systemPowerSaving() override { return saving_; }
    void subscribe(std::function<void()> changed) override { changed_ = std::move(changed); }

  private:
    void update();

    DBusProperty onBattery_;
    DBusProperty activeProfile_;
    bool battery_ = false;
    bool saving_ = false;
    std::function<void()> ready_;
    std::function<void()> changed_;
};

} // namespace varnel::linux_platform
