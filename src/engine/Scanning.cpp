/*
 * Runs the Bluetooth side of the engine: it decides when to scan, follows the adapter's power
 * state and takes in advertisements. An advertisement feeds the live_ entry of a watched device
 * and, given a name and a negative strength, the discovered_ list that nearbyCandidates() picks
 * from. Power coming on leads to scanning and reconnecting, power going off to a delayed lock
 * request. bluetoothOn_ must be set before updateScanning() runs, which returns early while it is
 * false.
 */
#include <algorithm>

#include "engine/Core.h"
#include "engine/DeviceKinds.h"

namespace varnel {

void Core::updateScanning() {
    if (!cm_ || !bluetoothOn_) return;
    // A device is heard over its link only while it is connected and its last read worked; else it needs
    // its advertisements.
    bool unlinked = false;
    for (const auto& device : activeDevices()) {
        auto it = live_.find(device.id);
        if (it == live_.end() || !it->second.peripheral ||
            it->second.peripheral->state() != PeripheralState::connected || !it->second.linkHeard) {
            unlinked = true;
            break;
        }
    }
    // In low power mode the scan is spared when links already bring the readings: with every
    // active device connected and heard, and neither learning nor discovery going on, this is
    // false. One dropped link makes it true again while watching.
    bool wanted = (watching() || wantsDiscovery_) &&
                  (!lowPowerActive_ || learn_ || wantsDiscovery_ || (watching() && unlinked));
    if (wanted && !cm_->isScanning()) {
        cm_->scan();
        log("Scanning on");
    } else if (!wanted && cm_->isScanning()) {
        cm_->stopScan();
        log("Scanning off");
    }
}

void Core::centralDidUpdateState(Central& central) {
    const CentralState state = central.state();
    const bool poweredOn = state == CentralState::poweredOn;
    if (poweredOn != bluetoothOn_)
        log(std::string("Bluetooth ") + (poweredOn ? "on" : "off") + " (state " + std::to_string(int(state)) +
            ")");
    // The old value is needed below: only a change from on to off starts an outage, so a further
    // state that is not poweredOn neither moves bluetoothOffSince_ nor schedules another check.
    const bool wasOn = bluetoothOn_;
    bluetoothOn_ = poweredOn;
    if (wasOn && !poweredOn) bluetoothOffSince_ = now();
    published();

    if (!poweredOn) {
        resetFar();
        if (wasOn) {
            // Each outage has its own check: one that ended takes its check with it.
            ++bluetoothOutage_;
            if (settings_.enabled && settings_.lockOnBluetoothOff() && !activeDevices().empty())
                lockIfBluetoothStaysOff(3.0);
        }
        return;
    }

    updateScanning();
    // For these six seconds tick() requests no lock, and status() shows devices not marked far as
    // measuring, which gives links time to come back.
    warmupUntil_ = now() + 6;
    for (const auto& device : allowedDevices()) {
        if (!bluetoothOn_ || !cm_) break;
        auto found = cm_->retrievePeripherals({device.id});
        if (found.empty()) continue;
        PeripheralRef peripheral = found.front();
        peripheral->setDelegate(this);
        auto it = live_.find(device.id);
        if (it != live_.end()) it->second.peripheral = peripheral;
        if (peripheral->state() == PeripheralState::disconnected && (settings_.enabled || learn_)) {
            if (it != live_.end()) it->second.connectingSince = now();
            cm_->connect(peripheral);
        }
    }
    published();
}

// A watched device is recorded before the name and strength checks, so an advertisement without a
// name still counts as a reading.
void Core::didDiscover(Central&, const PeripheralRef& p, const Advertisement& ad, int rssi) {
    ++rawSeen_;
    const Uuid id = p->identifier();
    if (auto it = live_.find(id); it != live_.end()) {
        record(it->second, id, rssi, true);
        if (!it->second.peripheral) connect(id);
    }

    std::optional<std::string> name = p->name();
    if (!name) name = ad.localName;
    if (!name || name->empty() || rssi >= 0) return;

    const auto& data = ad.manufacturerData;
    const bool isApple = data && data->size() >= 2 && (*data)[0] == 0x4C && (*data)[1] == 0x00;
    if (auto existing = discovered_.find(id); existing != discovered_.end()) {
        // Devices advertise many times a second under one name: its kind is guessed again only when it
        // changes, and Apple data once seen is remembered.
        Discovered& candidate = existing->second;
        // Heard again as it was, it brings only a reading.
        const bool same = candidate.name == *name && (candidate.isApple || !isApple) &&
                          (!ad.paired || candidate.paired == ad.paired);
        if (candidate.name != *name) {
            candidate.name = *name;
            candidate.kind = guessKind(*name);
        }
        candidate.rssi = rssi;
        candidate.lastSeen = now();
        candidate.isApple = candidate.isApple || isApple;
        if (ad.paired) candidate.paired = ad.paired;
        if (same)
            heard();
        else
            published();
    } else {
        discovered_.emplace(id, Discovered{id, *name, rssi, now(), guessKind(*name), isApple, ad.paired});
        published();
    }

    // Only the first entry with this id is renamed, and only when the name differs, so repeated
    // advertisements do not rewrite the settings.
    for (std::size_t i = 0; i < settings_.devices.size(); ++i) {
        if (settings_.devices[i].id != id) continue;
        if (settings_.devices[i].name != *name)
            updateSettings([&](Settings& s) { s.devices[i].name = *name; });
        break;
    }
}

// The outage number is captured by value. If power goes off, on and off again within three
// seconds, the first timer finds a higher number and gives up, while the second waits its full
// time. When a lock is not allowed yet, the check is scheduled again for that moment and all
// conditions are tested anew.
void Core::lockIfBluetoothStaysOff(double seconds) {
    later(seconds, [this, outage = bluetoothOutage_] {
        if (bluetoothOn_ || outage != bluetoothOutage_ || !settings_.enabled ||
            !settings_.lockOnBluetoothOff() || screenLocked_ || asleep_)
            return;
        // After a lock that was not confirmed, the next request waits its turn.
        if (nextLockAllowed_ && now() < *nextLockAllowed_)
            return lockIfBluetoothStaysOff(*nextLockAllowed_ - now());
        const CentralState state = cm_ ? cm_->state() : CentralState::noService;
        lockScreen("Bluetooth turned off (state " + std::to_string(int(state)) + ")");
    });
}

std::vector<Discovered> Core::nearbyCandidates() const {
    const Steady t = now();
    std::vector<Discovered> list;
    for (const auto& [id, candidate] : discovered_) {
        if (!candidate.isApple || candidate.kind == DeviceKind::mac || watchedDevice(id)) continue;
        if (t - candidate.lastSeen < 30.0) list.push_back(candidate);
    }
    // Strongest first: -48 dBm comes before -71. Equal readings keep the order in which
    // discovered_ yields them.
    std::stable_sort(list.begin(), list.end(),
                     [](const Discovered& a, const Discovered& b) { return a.rssi > b.rssi; });
    return list;
}

} // namespace varnel
