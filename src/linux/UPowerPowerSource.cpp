#include "linux/UPowerPowerSource.h"

#include <utility>

namespace varnel::linux_platform {

UPowerPowerSource::UPowerPowerSource(QDBusConnection bus)
    : onBattery_(bus, QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
                 QStringLiteral("org.freedesktop.UPower"), QStringLiteral("OnBattery"), [this] { update(); }),
      activeProfile_(bus, QStringLiteral("net.hadess.PowerProfiles"),
                     QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("net.hadess.PowerProfiles"),
                     QStringLiteral("ActiveProfile"), [this] { update(); }) {}

void UPowerPowerSource::start(std::function<void()> ready) {
    ready_ = std::move(ready);
    update();
}

void UPowerPowerSource::update() {
    const auto& battery = onBattery_.value();
    battery_ = battery && battery->metaType() == QMetaType::fromType<bool>() && battery->toBool();

    const auto& profile = activeProfile_.value();
    const bool saving = profile && profile->metaType() == QMetaType::fromType<QString>() &&
                        profile->toString() == QLatin1String("power-saver");
    // What the first reads find is the state at start, not a change.
    if (saving != std::exchange(saving_, saving) && !ready_ && changed_) changed_();

    if (ready_ && onBattery_.settled() && activeProfile_.settled()) std::exchange(ready_, nullptr)();
}

} // namespace varnel::linux_platform
