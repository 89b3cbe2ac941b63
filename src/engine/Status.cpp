/*
 * Turns the engine's state into what the user sees: a status for each device, one Shield for all
 * of them and one line of text. status() joins a stored device with its live_ entry, shield()
 * combines these results, and statusLine() puts the shield into words unless learning takes its
 * place. Nothing is cached here, so the answers are as fresh as the far and armed marks that
 * judge() sets during a tick.
 */
#include <algorithm>
#include <climits>

#include "engine/Core.h"

namespace varnel {

std::string DeviceStatus::label() const {
    switch (value) {
    case leaving:
        return "Leaving " + std::to_string(secondsLeft) + "s";
    case measuring:
        return "Searching";
    case nearby:
        return "Near";
    case away:
        return "Away";
    case paused:
        return "Paused";
    case notFound:
        return "Not found";
    case off:
        return "Off";
    }
    return "";
}

std::string_view shieldWord(Shield shield) {
    switch (shield) {
    case Shield::covered:
        return "covered";
    case Shield::checking:
        return "checking";
    case Shield::lockingSoon:
        return "locking soon";
    case Shield::notProtected:
        return "not protected";
    case Shield::off:
        return "off";
    }
    return "";
}

// Both limits belong to the nearer word: -59 is very close, -60 and -74 are nearby, -75 is far.
std::string closeness(int dbm) {
    if (dbm >= -59) return "Very close";
    if (dbm >= -74) return "Nearby";
    return "Far";
}

// The span points into settings_.devices and is valid only until that list is changed or replaced.
// A loop whose body may change the settings needs the copy from allowedDevices().
std::span<const TrackedDevice> Core::allowedInPlace() const {
    const auto& all = settings_.devices;
    return {all.data(), std::min(all.size(), std::size_t(deviceLimit))};
}

std::vector<TrackedDevice> Core::allowedDevices() const {
    const auto allowed = allowedInPlace();
    return {allowed.begin(), allowed.end()};
}

bool Core::isAllowed(const TrackedDevice& device) const {
    return std::ranges::any_of(allowedInPlace(), [&](const TrackedDevice& d) { return d.id == device.id; });
}

// A paused device still takes up one of the allowed places, so pausing one does not let a device
// beyond the limit move up.
std::vector<TrackedDevice> Core::activeDevices() const {
    std::vector<TrackedDevice> active;
    active.reserve(deviceLimit);
    for (const auto& d : allowedInPlace())
        if (!d.paused) active.push_back(d);
    return active;
}

DeviceStatus Core::status(const TrackedDevice& device) const {
    using S = DeviceStatus;
    if (device.paused) return {S::paused};
    if (!watching()) return {S::off};
    // Devices beyond the limit are never connected nor judged.
    if (!isAllowed(device)) return {S::off};
    auto it = live_.find(device.id);
    if (it == live_.end()) return {S::measuring};
    const Live& entry = it->second;
    const Steady t = now();
    bool recent = t < warmupUntil_ || t - entry.trackedSince < 4.0;
    if (!entry.lastSample) return {recent ? S::measuring : S::notFound};
    if (!entry.far) {
        if (recent) return {S::measuring};
        return {smoothed(device.id, t) ? S::nearby : S::measuring};
    }
    // A countdown is shown only where a lock can follow: a device that has not been near yet is
    // not armed and is simply away.
    if (!entry.armed || screenLocked_ || learn_ || !entry.farSince) return {S::away};
    // Elapsed time is cut to whole seconds: with a delay of 30, a device far for 12.7 s shows 18.
    // A lock that is held back leaves the count at zero.
    long left = long(mode().delay) - long(t - *entry.farSince);
    return {S::leaving, int(std::max(0L, left))};
}

// The order of the checks sets the priority: one leaving device outweighs all others, a measuring
// one hides that another is covered, and otherwise a single armed device that is near is enough
// for covered.
Shield Core::shield() const {
    if (!settings_.enabled) return Shield::off;
    if (settings_.devices.empty() || !bluetoothOn_) return Shield::notProtected;
    const auto allowed = allowedInPlace();
    if (std::ranges::all_of(allowed, &TrackedDevice::paused)) return Shield::off;
    bool measuring = false;
    for (const auto& d : allowed) {
        auto s = status(d); // a paused one's is neither
        if (s.value == DeviceStatus::leaving) return Shield::lockingSoon;
        measuring = measuring || s.value == DeviceStatus::measuring;
    }
    if (measuring) return Shield::checking;
    for (const auto& d : allowed) {
        auto it = live_.find(d.id);
        if (!d.paused && it != live_.end() && it->second.armed && !it->second.far) return Shield::covered;
    }
    return Shield::notProtected;
}

std::string Core::statusLine(Shield shield) const {
    if (learn_ && !learn_->finished)
        return "Learning range \u00B7 " + std::to_string(long(learn_->remaining(now()))) + "s";
    if (learn_) return "Range learned";
    switch (shield) {
    case Shield::covered:
        return "Armed";
    case Shield::checking:
        return "Searching\u2026";
    case Shield::lockingSoon: {
        int smallest = INT_MAX;
        // A paused device is never leaving.
        for (const auto& d : allowedInPlace())
            if (auto s = status(d); s.value == DeviceStatus::leaving)
                smallest = std::min(smallest, s.secondsLeft);
        // The shield comes from the caller, so no device need be leaving by now; the count is then
        // zero.
        return "Locking in " + std::to_string(smallest == INT_MAX ? 0 : smallest) + "s";
    }
    case Shield::notProtected:
        if (!bluetoothOn_) return "Bluetooth off";
        return settings_.devices.empty() ? "No devices" : "Devices away";
    case Shield::off:
        if (settings_.pausedUntil)
            return "Paused until " + platform_.locale.shortTime(*settings_.pausedUntil);
        return settings_.enabled ? "All devices paused" : "Off";
    }
    return "";
}

std::pair<std::string, std::string> Core::statusParts() const {
    static const std::string separator = " \u00B7 ";
    std::string line = statusLine();
    auto at = line.find(separator);
    if (at == std::string::npos) return {line, ""};
    return {line.substr(0, at), line.substr(at + separator.size())};
}

} // namespace varnel
