#include "engine/Core.h"

namespace varnel {

void Core::setWarnBeforeLock(bool on) {
    changeSettings([on](Settings& s) { s.warnBeforeLock = on; });
    log(std::string("Warn before locking: ") + (on ? "on" : "off"));
    if (!on) withdrawWarning();
}

void Core::warnIfDue(Steady t) {
    const LockMode& location = mode();
    // Half the delay, in whole seconds, leaves time to bring the device back; the lock is at least a
    // second away then.
    const long half = long(location.delay) / 2;
    const TrackedDevice* soonest = nullptr;
    Steady since;
    if (settings_.warnsBeforeLock() && settings_.enabled && bluetoothOn_ && !asleep_ && !screenLocked_ &&
        !learn_ && !demo_)
        for (const TrackedDevice& device : settings_.devices) {
            auto it = live_.find(device.id);
            if (it == live_.end() || device.paused || !isAllowed(device)) continue;
            const Live& entry = it->second;
            if (!entry.armed || !entry.far || !entry.farSince || t - *entry.farSince < double(half)) continue;
            if (!soonest || *entry.farSince < since) {
                soonest = &device;
                since = *entry.farSince;
            }
        }
    if (!soonest) return withdrawWarning();
    if (warned_ == soonest->id) return;
    const long left = long(location.delay) - long(t - since);
    // Past the time for a word: the lock comes now.
    if (left < 1) return withdrawWarning();
    warned_ = soonest->id;
    const std::string seconds = std::to_string(left) + " s";
    log("Warned: " + soonest->label() + " away, locking in " + seconds);
    platform_.notifier.replace("Locking in " + seconds, soonest->label() + " is away", Urgency::normal);
}

void Core::withdrawWarning() {
    if (!warned_) return;
    warned_.reset();
    platform_.notifier.withdraw();
}

} // namespace varnel
