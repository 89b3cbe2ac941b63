/*
 * Passes reads and discoveries on to the central, which does the work and answers through the
 * delegate. Once central_ is null, requests do nothing and get no answer.
 */
#include "linux/BluezPeripheral.h"

#include "linux/BluezCentral.h"

namespace varnel::bluez {

PeripheralState BluezPeripheral::state() const {
    // Tested first: while a Disconnect call is under way connected_ may still be true.
    if (disconnectPending_) return PeripheralState::disconnecting;
    if (connected_) return PeripheralState::connected;
    if (connectPending_) return PeripheralState::connecting;
    return PeripheralState::disconnected;
}

void BluezPeripheral::readRSSI() {
    if (central_) central_->readRSSI(*this);
}

void BluezPeripheral::discoverServices(const std::vector<std::string>& uuids) {
    if (central_) central_->discoverServices(*this, uuids);
}

void BluezPeripheral::discoverCharacteristics(const std::vector<std::string>& uuids,
                                              const GattService& service) {
    if (central_) central_->discoverCharacteristics(*this, uuids, service);
}

void BluezPeripheral::readValue(const GattCharacteristic& characteristic) {
    if (central_) central_->readValue(*this, characteristic);
}

} // namespace varnel::bluez
