/*
 * Opens links to watched devices and uses them for signal readings and for finding out the model.
 * A connect request that succeeds ends in didConnect, which asks for a reading at once and, while
 * no model is stored, starts a chain in which one callback asks for what the next one needs:
 * service, characteristic, value. Readings and link state go into `live_`, the model and the kind
 * drawn from it into the settings. A link that drops is asked for again while the device is still
 * wanted.
 */
#include "engine/Core.h"
#include "engine/DeviceKinds.h"
#include "engine/ModelValue.h"
#include "model/Text.h"

namespace varnel {
namespace {

const std::string deviceInformation = gattUuid("180A");
const std::string modelNumber = gattUuid("2A24");

} // namespace

void Core::connect(const Uuid& id) {
    if (!bluetoothOn_ || !cm_) return;
    auto found = cm_->retrievePeripherals({id});
    if (found.empty()) return;
    PeripheralRef peripheral = found.front();
    peripheral->setDelegate(this);
    // The live entry gets the peripheral whose delegate was just set, before a connect request can
    // go out for it.
    if (auto it = live_.find(id); it != live_.end()) it->second.peripheral = peripheral;
    const TrackedDevice* device = watchedDevice(id);
    if (peripheral->state() == PeripheralState::disconnected && watching() && device && isAllowed(*device))
        reconnect(peripheral);
    published();
}

void Core::reconnect(const PeripheralRef& p) {
    // Stamped before the request goes out; didConnect and didFailToConnect clear it again.
    if (auto it = live_.find(p->identifier()); it != live_.end()) it->second.connectingSince = now();
    if (cm_) cm_->connect(p);
}

void Core::didConnect(Central&, const PeripheralRef& p) {
    const Uuid id = p->identifier();
    log("Connected " + labelOrUnknown(id));
    if (auto it = live_.find(id); it != live_.end()) {
        it->second.connectingSince.reset();
        it->second.linkHeard = false;
    }
    p->readRSSI();
    const TrackedDevice* device = watchedDevice(id);
    // A stored model ends the work here, so the lookup is repeated on later links only until it
    // has once succeeded.
    if (device && device->model) return;
    p->discoverServices({deviceInformation});
}

void Core::didDiscoverServices(const PeripheralRef& p, const MaybeError& error) {
    // The services are looked at before the error: a list that holds the wanted one is used even
    // if an error came with it.
    if (auto services = p->services())
        for (const auto& service : *services)
            if (service.uuid == deviceInformation) {
                p->discoverCharacteristics({modelNumber}, service);
                return;
            }
    if (error)
        log("Model lookup failed for " + p->identifier().shortText() + ": " + clipped(error->description));
}

void Core::didDiscoverCharacteristics(const PeripheralRef& p, const GattService& service, const MaybeError&) {
    if (!service.characteristics) return;
    for (const auto& characteristic : *service.characteristics)
        if (characteristic.uuid == modelNumber) {
            p->readValue(characteristic);
            return;
        }
}

void Core::didUpdateValue(const PeripheralRef& p, const GattCharacteristic& characteristic,
                          const MaybeError& error) {
    if (error) {
        log("Model read failed: " + clipped(error->description));
        return;
    }
    if (characteristic.uuid != modelNumber || !characteristic.value) return;
    auto model = modelFromValue(*characteristic.value);
    if (!model) return;
    const Uuid id = p->identifier();
    // A position rather than a pointer, because updateSettings edits a copy and then replaces the
    // settings; the same index fits the copy and the new settings alike.
    std::size_t index = 0;
    while (index < settings_.devices.size() && settings_.devices[index].id != id)
        ++index;
    if (index == settings_.devices.size()) return;
    updateSettings([&](Settings& s) { s.devices[index].model = *model; });
    // A model that maps to no kind leaves the stored kind as it was.
    if (auto kind = kindFromModel(*model))
        updateSettings([&](Settings& s) { s.devices[index].kind = *kind; });
    log(settings_.devices[index].label() + " is a " + clipped(*model));
}

void Core::didReadRSSI(const PeripheralRef& p, int rssi, const MaybeError& error) {
    const Uuid id = p->identifier();
    // A failed read adds no sample, and clearing `linkHeard` leaves the device to its
    // advertisements.
    if (!error) record(id, rssi, false);
    if (auto it = live_.find(id); it != live_.end()) it->second.linkHeard = !error;
}

void Core::didDisconnect(Central&, const PeripheralRef& p, const MaybeError& error) {
    const Uuid id = p->identifier();
    log("Disconnected " + labelOrUnknown(id) + (error ? ": " + clipped(error->description) : ""));
    if (auto it = live_.find(id); it != live_.end()) it->second.linkHeard = false;
    const TrackedDevice* device = watchedDevice(id);
    // A paused or no longer allowed device stays disconnected, as does any device while nothing is
    // being watched.
    if (device && isAllowed(*device) && !device->paused && bluetoothOn_ && watching()) reconnect(p);
}

void Core::didFailToConnect(Central&, const PeripheralRef& p, const MaybeError& error) {
    const Uuid id = p->identifier();
    log("Connect failed " + labelOrUnknown(id) + (error ? ": " + clipped(error->description) : ""));
    if (auto it = live_.find(id); it != live_.end()) it->second.connectingSince.reset();
}

} // namespace varnel
