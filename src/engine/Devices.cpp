/*
 * Changes the list of watched devices and keeps the two places that describe them in step: the
 * settings, written through changeSettings, and live_, the signal state by device id. Rename and
 * pause look the device up again by id, so an outdated copy from the caller does not overwrite
 * newer settings.
 */
#include <algorithm>

#include "engine/Core.h"

namespace varnel {

void Core::add(Discovered candidate) {
    // Ignored without a log line; the last test keeps an id from being listed twice.
    if (!candidate.isApple || candidate.kind == DeviceKind::mac || watchedDevice(candidate.id)) return;
    // The limit is also the size of the fixed id array in trackDesk, so the list must not outgrow
    // it.
    if (!canAddDevice()) {
        log("Add " + candidate.name + " refused: device limit " + std::to_string(deviceLimit) + " reached");
        return;
    }
    changeSettings([&](Settings& s) {
        s.devices.push_back(
            TrackedDevice{.id = candidate.id, .name = candidate.name, .kind = candidate.kind});
    });

    // The discovery reading goes in at once, so the new device reads "measuring" rather than "not found".
    const Sample first{candidate.lastSeen, candidate.rssi};
    Live entry;
    entry.samples.push_back(first);
    entry.lastSample = first;
    // Tracking counts from now, although the first sample keeps the earlier time at which it was
    // heard.
    entry.trackedSince = now();
    live_[candidate.id] = std::move(entry);
    published();

    connect(candidate.id);
    log("Added " + candidate.name + " (" + candidate.id.shortText() + ")");
}

void Core::remove(TrackedDevice device) {
    if (auto it = live_.find(device.id); it != live_.end()) {
        // The link is cancelled first because the entry holds the peripheral, and the erase
        // invalidates the iterator.
        if (it->second.peripheral && cm_) cm_->cancelConnection(it->second.peripheral);
        live_.erase(it);
    }
    changeSettings(
        [&](Settings& s) { std::erase_if(s.devices, [&](const auto& d) { return d.id == device.id; }); });
    log("Removed " + device.label());
}

void Core::rename(TrackedDevice device) {
    const TrackedDevice* found = watchedDevice(device.id);
    if (!found) return;
    const std::optional<std::string> answer = platform_.prompt.ask("Device name", found->label(), true);
    if (!answer) return;
    // The engine kept running while the prompt was open: the device may have changed or gone.
    found = watchedDevice(device.id);
    if (!found) return;
    const std::string before = found->label();
    TrackedDevice renamed = *found;
    // An empty answer or the device's own name clears the custom name: for a device named
    // "iPhone", "iPhone" stores nothing and "Work" is stored.
    if (answer->empty() || *answer == renamed.name)
        renamed.customName.reset();
    else
        renamed.customName = *answer;
    changeSettings([&](Settings& s) {
        for (auto& d : s.devices)
            if (d.id == device.id) d = renamed;
    });
    log("Renamed " + before + " to " + renamed.label());
}

void Core::togglePause(TrackedDevice device) {
    const TrackedDevice* found = watchedDevice(device.id);
    if (!found) return;
    const bool paused = !found->paused;
    const std::string label = found->label();
    changeSettings([&](Settings& s) {
        for (auto& d : s.devices)
            if (d.id == device.id) d.paused = paused;
    });
    // A resumed device starts over with a fresh judgement.
    if (auto it = live_.find(device.id); it != live_.end()) {
        // This runs on pausing as well as on resuming; the samples and the armed flag stay as they
        // are.
        it->second.far = false;
        it->second.farSince.reset();
        it->second.trackedSince = now();
        published();
    }
    log(label + (paused ? " paused" : " resumed"));
}

} // namespace varnel
