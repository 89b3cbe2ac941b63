#include <limits>

#include "engine/Core.h"

namespace varnel {

void Core::lockMac(const std::string& reason) {
    if (demo_) return;
    log("LOCK: " + reason);
    rollLockDay();
    updateSettings([](Settings& s) {
        if (s.lockCount < std::numeric_limits<int>::max()) s.lockCount += 1;
    });
    screenLocked_ = true;
    lockedByUsAt_ = now();
    published();
    platform_.screen.lockNow();
}

void Core::didFailToLock(const std::string& reason) {
    log("Lock failed: " + reason);
    screenLocked_ = platform_.screen.isScreenLocked();
    if (!screenLocked_) lockedByUsAt_.reset();
    // The day's count holds locks that were made.
    if (settings_.lockCount > 0) updateSettings([](Settings& s) { s.lockCount -= 1; });
    published();
}

void Core::didLock() {
    if (lockedByUsAt_ && now() - *lockedByUsAt_ > 10.0) lockedByUsAt_.reset();
    screenLocked_ = true;
    published();
    log("Screen locked");
}

void Core::didUnlock() {
    screenLocked_ = false;
    for (const auto& device : activeDevices()) {
        auto it = live_.find(device.id);
        if (it == live_.end() || !it->second.far) continue;
        it->second.armed = false;
        log(device.label() + " still away after unlock, ignored until it comes back");
    }
    warmupUntil_ = now() + 3;
    published();
    log("Screen unlocked");
    if (lockedByUsAt_) {
        lockedByUsAt_.reset();
        later(0.8, [this] { platform_.ui.showWelcomeBack(); });
    }
}

void Core::trackAfresh(Instant t) {
    for (auto& [id, entry] : live_) {
        entry.samples.clear();
        entry.lastSample.reset();
        entry.trackedSince = t;
        entry.far = false;
        entry.farSince.reset();
    }
}

void Core::willSleep() {
    asleep_ = true;
    log("Mac sleeping");
}

void Core::didWake() {
    asleep_ = false;
    const Instant t = now();
    trackAfresh(t);
    warmupUntil_ = t + 8;
    published();
    log("Mac woke");
}

} // namespace varnel
