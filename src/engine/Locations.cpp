#include <cmath>
#include <vector>

#include "engine/Core.h"

namespace varnel {

void Core::select(LockMode location) {
    // A choice by hand wins over a network that has yet to hold.
    ++networkChange_;
    choose(location, "", false);
}

void Core::choose(LockMode location, const std::string& why, bool keepFar) {
    changeSettings([&](Settings& s) { s.selectedMode = location.id; });
    if (keepFar) {
        // The user did not come back because the network changed: a device that is far under this location
        // too stays far since it left, so the heads-up and the lock still count from then.
        const Steady t = now();
        for (auto& [id, entry] : live_) {
            const std::optional<int> v = smoothed(id, t);
            if (entry.far && v && *v >= location.threshold) {
                entry.far = false;
                entry.farSince.reset();
            }
        }
        published();
    } else {
        resetFar();
    }
    warmupUntil_ = now() + 3;
    log("Location " + location.name + " (" + location.summary() + ")" + why);
}

// An empty argument leaves that value alone; both edits go to the current location.
void Core::updateMode(std::optional<int> threshold, std::optional<int> delay) {
    const auto index = locationIndex(mode().id);
    if (!index) return;
    if (threshold) changeSettings([&](Settings& s) { s.modes[*index].threshold = *threshold; });
    if (delay) changeSettings([&](Settings& s) { s.modes[*index].delay = *delay; });
}

void Core::addLocation() {
    if (!canAddLocation()) {
        log("New location refused: " + std::to_string(maxLocations) + " max");
        return;
    }
    const std::optional<std::string> name = platform_.prompt.ask("New location", "", false);
    if (!name) return;
    // Read the current location after the prompt: it may have changed while the prompt was open.
    const LockMode& current = mode();
    LockMode added{.id = platform_.newId(),
                   .name = *name,
                   .threshold = current.threshold,
                   .delay = current.delay,
                   .builtIn = false,
                   .icon = std::string(LockMode::defaultSymbol)};
    changeSettings([&](Settings& s) { s.modes.push_back(added); });
    log("Added location " + added.name);
    select(added);
}

// The index is looked up after the prompt, so a location deleted meanwhile is left alone.
void Core::renameLocation(LockMode location) {
    if (location.builtIn) return;
    const std::optional<std::string> name = platform_.prompt.ask("Location name", location.name, false);
    if (!name) return;
    const auto index = locationIndex(location.id);
    if (!index) return;
    const std::string before = settings_.modes[*index].name;
    changeSettings([&](Settings& s) { s.modes[*index].name = *name; });
    log("Renamed location " + before + " to " + *name);
}

void Core::deleteLocation(LockMode location) {
    if (location.builtIn || settings_.modes.size() < 2) return;
    changeSettings(
        [&](Settings& s) { std::erase_if(s.modes, [&](const LockMode& m) { return m.id == location.id; }); });
    log("Deleted location " + location.name);
    if (settings_.selectedMode == location.id && !settings_.modes.empty()) select(settings_.modes.front());
}

void Core::setEnabled(bool on) {
    const bool comingBack = on && !settings_.enabled;
    changeSettings([on](Settings& s) {
        s.enabled = on;
        if (on) s.pausedUntil.reset();
    });
    if (on) pauseEnds_.reset();
    resetFar();
    // Links were closed while protection was off: what was heard before says nothing about now, so each
    // device starts over, as after a wake (a device not heard gets the no-signal grace).
    if (comingBack) trackAfresh(now());
    warmupUntil_ = now() + 4;
    log(std::string("Protection ") + (on ? "on" : "off"));
    updateScanning();
}

void Core::pause(double seconds) {
    setEnabled(false);
    const Instant until = wall() + seconds;
    pauseEnds_ = now() + seconds;
    changeSettings([&](Settings& s) { s.pausedUntil = until; });
    log("Paused until " + platform_.locale.shortTime(until));
}

bool Core::pauseEnded(Steady t) {
    const Instant shown = *settings_.pausedUntil;
    // A pause read from storage ends at the time of day it was to end.
    if (!pauseEnds_) pauseEnds_ = t + (shown - wall());
    if (t >= *pauseEnds_) return true;
    // The wall clock was set: the time of day shown moves with it, the end of the pause does not.
    const Instant truth = wall() + (*pauseEnds_ - t);
    if (std::abs(truth - shown) > 2.0) updateSettings([&](Settings& s) { s.pausedUntil = truth; });
    return false;
}

void Core::setLockOnBluetoothOff(bool on) {
    changeSettings([on](Settings& s) { s.setLockOnBluetoothOff(on); });
    log(std::string("Lock if Bluetooth turns off: ") + (on ? "on" : "off"));
}

} // namespace varnel
