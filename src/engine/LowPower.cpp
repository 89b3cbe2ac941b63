#include "engine/Core.h"

namespace varnel {

bool Core::macOnBattery() const { return platform_.power.onBattery(); }

bool Core::macSavingPower() const { return platform_.power.systemPowerSaving() && macOnBattery(); }

void Core::refreshPowerMode() {
    bool saving = macSavingPower();
    if (!saving) lowPowerOverride_ = false;
    LowPowerMode chosen = settings_.lowPowerMode();
    bool active = chosen == LowPowerMode::on || (chosen == LowPowerMode::automatic && saving && !lowPowerOverride_);
    if (active == lowPowerActive_) return;
    lowPowerActive_ = active;
    published();
    log(std::string("Low power mode ") + (active ? "on" : "off") +
        (active && chosen == LowPowerMode::automatic ? " (auto: Mac Low Power Mode on battery)" : ""));
    updateScanning();
}

void Core::toggleLowPower() {
    // Low power commands come with the panel's controls.
}

void Core::setLowPowerMode(LowPowerMode) {}

void Core::setLowPowerEvery(int) {}

} // namespace varnel
