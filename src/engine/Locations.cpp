#include "engine/Core.h"

namespace varnel {

void Core::setEnabled(bool on) {
    changeSettings([on](Settings& s) {
        s.enabled = on;
        if (on) s.pausedUntil.reset();
    });
    resetFar();
    warmupUntil_ = now() + 4;
    log(std::string("Protection ") + (on ? "on" : "off"));
    updateScanning();
}

// The remaining location and pause commands come with the panel's controls.
void Core::select(const LockMode&) {}
void Core::updateMode(std::optional<int>, std::optional<int>) {}
void Core::addLocation() {}
void Core::renameLocation(const LockMode&) {}
void Core::deleteLocation(const LockMode&) {}
void Core::pause(double) {}
void Core::setLockOnBluetoothOff(bool) {}

} // namespace varnel
