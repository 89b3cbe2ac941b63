#include "engine/Core.h"

namespace varnel {

bool Core::onBattery() const {
    return platform_.power.onBattery();
}

bool Core::savingPower() const {
    return platform_.power.systemPowerSaving() && onBattery();
}

void Core::refreshPowerMode() {
    bool saving = savingPower();
    if (!saving) lowPowerOverride_ = false;
    LowPowerMode chosen = settings_.lowPowerMode();
    bool active =
        chosen == LowPowerMode::on || (chosen == LowPowerMode::automatic && saving && !lowPowerOverride_);
    if (active == lowPowerActive_) return;
    lowPowerActive_ = active;
    published();
    log(std::string("Low power mode ") + (active ? "on" : "off") +
        (active && chosen == LowPowerMode::automatic ? " (auto: power saver on battery)" : ""));
    updateScanning();
}

void Core::toggleLowPower() {
    const LowPowerMode chosen = settings_.lowPowerMode();
    if (!lowPowerActive_) {
        // Also when automatic was chosen but not in force: the user wants it on, for good.
        changeSettings([](Settings& s) { s.setLowPowerMode(LowPowerMode::on); });
    } else if (chosen == LowPowerMode::automatic) {
        // Off for now; the automatic rule takes over again once it stops holding.
        lowPowerOverride_ = true;
    } else {
        changeSettings([](Settings& s) { s.setLowPowerMode(LowPowerMode::off); });
    }
    refreshPowerMode();
}

void Core::setLowPowerMode(LowPowerMode mode) {
    changeSettings([mode](Settings& s) { s.setLowPowerMode(mode); });
    lowPowerOverride_ = false;
    log("Low power setting: " + std::string(title(mode)));
    refreshPowerMode();
}

void Core::setLowPowerEvery(int seconds) {
    // Takes effect at the next tick through sampleEvery.
    changeSettings([seconds](Settings& s) { s.setLowPowerEvery(seconds); });
    log("Low power checks every " + std::to_string(seconds) + "s");
}

} // namespace varnel
