/*
 * Drives the engine's periodic work. Each tick does the housekeeping, tends connections and
 * history, then judges the allowed devices and finally warns or requests a lock. judge() writes
 * far, farSince and armed into live_, and the warning and the lock loop read them, so judging has
 * to come first. While the engine is disabled, asleep or without Bluetooth, the tick ends before
 * judging, but connections and history have been handled by then.
 */
#include <algorithm>
#include <cstdint>

#include "engine/Core.h"

namespace varnel {

void Core::tick() {
    ++tickCount_;
    published();
    if (tickCount_ % 10 == 1) refreshPowerMode();
    if (tickCount_ % 3 == 0) restartIfReplaced();
    updateScanning();
    const Steady t = now();
    rollLockDay();
    retryFailedSave(t);

    if (settings_.pausedUntil && pauseEnded(t)) {
        log("Pause ended");
        setEnabled(true);
    }

    tickConnections(t);
    trackDesk(t);
    std::erase_if(discovered_, [&](const auto& item) { return !(t - item.second.lastSeen < 60.0); });
    tickHistory(t);
    if (bluetoothOn_) recordLearning(t);

    if (!settings_.enabled || !bluetoothOn_ || asleep_) {
        withdrawWarning();
        published();
        return;
    }

    // Copied, so threshold and delay stay the same for judging and locking throughout this tick.
    const LockMode location = mode();
    // The devices are read in place: judging only logs, and leaves the settings as they are.
    for (const auto& device : allowedInPlace()) {
        auto it = live_.find(device.id);
        if (device.paused || it == live_.end()) continue;
        judge(device, it->second, smoothed(device.id, t), location.threshold, t);
    }
    published();
    withdrawLockIfOver();
    endNotLockedEpisodeIfOver();
    warnIfDue(t);

    if (t - lastSummary_ >= 30.0) {
        lastSummary_ = t;
        logSummary();
    }

    // After a lock that was not confirmed, the next request waits a while rather than coming every tick.
    if (screenLocked_ || t < warmupUntil_ || learn_ || (nextLockAllowed_ && t < *nextLockAllowed_)) return;
    for (const auto& device : allowedInPlace()) {
        auto it = live_.find(device.id);
        if (device.paused || it == live_.end()) continue;
        const Live& entry = it->second;
        // With a delay of 30 and farSince at 100, the first tick at 130 or later requests the
        // lock. One request covers all devices, hence the return.
        if (entry.armed && entry.far && entry.farSince && t - *entry.farSince >= double(location.delay)) {
            lockScreen(device.label() + " away " + std::to_string(location.delay) + " s (location " +
                           location.name + ")",
                       device.id);
            return;
        }
    }
}

void Core::tickConnections(Steady t) {
    // Samples outlive the smoothing window by four seconds, and are kept at least 16: a window of
    // 10 keeps 16, one of 20 keeps 24.
    const double keep = std::max(smoothWindow() + 4, 16.0);
    for (const auto& device : settings_.devices) {
        auto it = live_.find(device.id);
        if (it == live_.end()) continue;
        Live& entry = it->second;
        while (!entry.samples.empty() && t - entry.samples.front().at > keep)
            entry.samples.pop_front();

        if (device.paused || !bluetoothOn_ || !entry.peripheral) continue;
        const PeripheralRef peripheral = entry.peripheral;
        if (watching() && isAllowed(device)) {
            switch (peripheral->state()) {
            case PeripheralState::disconnected:
                reconnect(peripheral);
                break;
            case PeripheralState::connecting:
                // Cancelling does not reconnect by itself: a later tick that finds the peripheral
                // disconnected does. Clearing the start time keeps the cancel from being repeated
                // on every tick until then.
                if (entry.connectingSince && t - *entry.connectingSince > 8.0) {
                    log(device.label() + " reconnect stalled, retrying");
                    if (cm_) cm_->cancelConnection(peripheral);
                    entry.connectingSince.reset();
                }
                break;
            case PeripheralState::connected:
                if (tickCount_ % sampleEvery() == 0) peripheral->readRSSI();
                break;
            case PeripheralState::disconnecting:
                break;
            }
        } else if (auto state = peripheral->state();
                   state == PeripheralState::connected || state == PeripheralState::connecting) {
            if (cm_) cm_->cancelConnection(peripheral);
        }
    }
}

void Core::tickHistory(Steady t) {
    for (const auto& device : settings_.devices) {
        std::optional<int> value;
        if (!device.paused && isAllowed(device)) value = smoothed(device.id, t);
        auto& list = history_[device.id];
        // An empty value is stored too, so each tick adds one entry per device and gaps stay
        // visible.
        list.push_back(value);
        while (list.size() > historyLength)
            list.pop_front();
    }
}

// Leaving and returning use different limits. A far device whose value lies between threshold and
// back stays far and keeps its farSince, so a signal wavering around the threshold does not
// restart the countdown. Only a reading at or above a limit arms a device, so one that was never
// near cannot cause a lock from tick().
void Core::judge(const TrackedDevice& device, Live& entry, std::optional<int> v, int threshold, Steady t) {
    // Margins above a stored threshold are taken in a wider type: any int may be stored there.
    const std::int64_t back = std::int64_t(threshold) + returnHysteresis;
    const std::int64_t strong = std::int64_t(threshold) + 4;
    auto markFar = [&](Steady since, const std::string& observed) {
        entry.far = true;
        entry.farSince = since;
        log(device.label() + " leaving (" + observed + ", threshold " + std::to_string(threshold) + ")");
    };
    if (v) {
        if (!entry.far && *v >= threshold) {
            entry.armed = true;
        } else if (!entry.far) {
            markFar(t, std::to_string(*v) + " dBm");
        } else if (*v >= back) {
            entry.far = false;
            entry.farSince.reset();
            log(device.label() + " back (" + std::to_string(*v) + " dBm)");
            entry.armed = true;
        }
        return;
    }
    if (entry.far) return;
    if (!entry.lastSample) {
        if (t - entry.trackedSince > noSignalGrace) markFar(t, "no signal");
    } else if (entry.lastSample->dbm < strong) {
        // A weak last reading makes silence count as leaving at once. With a threshold of -75,
        // strong is -71: a last sample of -73 ends here, one of -65 gets 30 seconds.
        markFar(t, "no signal");
    } else if (t - entry.lastSample->at >= 30.0) {
        // The start is set back to four seconds after the last sample. Last heard at 100 and
        // judged at 130, the device is far since 104, so 26 seconds of the delay have already
        // passed.
        markFar(entry.lastSample->at + 4.0, "no signal");
    }
}

void Core::logSummary() {
    std::string line = "RSSI ";
    bool first = true;
    for (const auto& device : settings_.devices) {
        if (!first) line += ' ';
        first = false;
        auto rssi = displayRSSI(device.id);
        auto it = live_.find(device.id);
        int ads = it != live_.end() ? it->second.adCount : 0;
        int reads = it != live_.end() ? it->second.readCount : 0;
        line += device.label() + "=" + (rssi ? std::to_string(*rssi) : "\u2013") + " (ad " +
                std::to_string(ads) + "/rd " + std::to_string(reads) + ")";
        // Starting again from zero makes the counts in each line cover only the time since the
        // previous summary.
        if (it != live_.end()) it->second.adCount = it->second.readCount = 0;
    }
    line += " [" + std::string(shieldWord(shield())) + "]";
    log(line);
}

} // namespace varnel
