// Reads over a link: the controller's RSSI for it, and GATT services, characteristics and values from
// the objects BlueZ exports below the device once it has resolved them.
#include <algorithm>

#include "linux/BluezCentral.h"
#include "linux/BluezValues.h"
#include "linux/DBusCall.h"

namespace varnel::bluez {
namespace {

using linux_platform::callAsync;
using linux_platform::errorText;
using linux_platform::isError;

// Also the answer when the link is up but the adapter index, the RSSI reader or the object asked
// for cannot be found.
const std::string notConnected = "The device is not connected.";

// An object whose UUID is not known yet never matches, so callers may dereference the UUID after a
// true result. An empty filter matches any object that has one. Filter entries go through
// gattUuid() because the tree stores its UUIDs in that form too.
bool wanted(const std::vector<std::string>& uuids, const std::optional<std::string>& uuid) {
    if (!uuid) return false;
    if (uuids.empty()) return true;
    return std::any_of(uuids.begin(), uuids.end(),
                       [&](const std::string& u) { return gattUuid(u) == *uuid; });
}

} // namespace

// Hands the error to post() instead of calling the delegate from inside the request. The
// peripheral is held weakly and its delegate is looked up at delivery, so one released or left
// without a delegate by then gets no report. The link number is not compared here: a refused
// request is answered even if the link has changed since.
void BluezCentral::fail(
    BluezPeripheral& p,
    std::function<void(PeripheralDelegate&, const PeripheralRef&, const MaybeError&)> deliver,
    const std::string& why) {
    std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
    post([weak, deliver = std::move(deliver), why] {
        Ref p = weak.lock();
        if (p && p->delegate_) deliver(*p->delegate_, p, BluetoothError{why});
    });
}

void BluezCentral::readRSSI(BluezPeripheral& p) {
    auto index = adapterIndex(adapter_);
    if (!p.connected_ || !index || !rssi_) {
        fail(
            p,
            [](PeripheralDelegate& d, const PeripheralRef& r, const MaybeError& e) {
                d.didReadRSSI(r, 0, e);
            },
            notConnected);
        return;
    }
    std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
    // The answer is matched to the link it was asked on. A request made at link 4 is dropped if
    // the link has ended and the counter stands at 5 when the result comes.
    const std::uint64_t link = p.link_;
    rssi_->read(*index, p.address_, [this, weak, link](const RssiResult& result) {
        // The callback does nothing but post; the log flag, the peripheral and the delegate are
        // touched in the posted part.
        post([this, weak, link, result] {
            // Logged once per central, and before the peripheral is looked up, so the cause is
            // noted even when nobody is left to receive the answer.
            if (!result.dbm && !rssiUnavailableLogged_) {
                rssiUnavailableLogged_ = true;
                if (log_) log_("Link RSSI unavailable: " + result.error);
            }
            Ref p = weak.lock();
            if (!p || p->link_ != link || !p->delegate_) return;
            if (result.dbm)
                p->delegate_->didReadRSSI(p, *result.dbm, std::nullopt);
            else
                p->delegate_->didReadRSSI(p, 0, BluetoothError{result.error});
        });
    });
}

void BluezCentral::discoverServices(BluezPeripheral& p, const std::vector<std::string>& uuids) {
    auto device = tree_.devices.find(p.path_);
    if (!p.connected_ || device == tree_.devices.end()) {
        fail(
            p,
            [](PeripheralDelegate& d, const PeripheralRef& r, const MaybeError& e) {
                d.didDiscoverServices(r, e);
            },
            notConnected);
        return;
    }
    // Queued in both cases. If BlueZ has not resolved the services yet, the request waits for
    // servicesResolved() to be called.
    p.serviceRequests_.push_back(uuids);
    if (device->second.servicesResolved) {
        std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
        // No link number is needed here, since linkDown() and dropLink() empty the queue. With two
        // requests made in a row, the first posted call answers both and the second finds nothing
        // to do.
        post([this, weak] {
            if (Ref p = weak.lock()) servicesResolved(*p);
        });
    }
}

void BluezCentral::servicesResolved(BluezPeripheral& p) {
    // The queue is emptied before any delegate runs, so a discoverServices() made from
    // didDiscoverServices goes into a new queue and does not disturb this loop.
    auto requests = std::exchange(p.serviceRequests_, {});
    for (const auto& uuids : requests)
        deliverServices(p, uuids);
}

// Replaces the peripheral's service list with the matches of this one request, so services found
// earlier and their characteristics are gone from services(). If nothing matches, the list is
// empty and no error is reported.
void BluezCentral::deliverServices(BluezPeripheral& p, const std::vector<std::string>& uuids) {
    std::vector<GattService> list;
    for (const auto& [path, service] : ObjectTree::below(tree_.services, p.path_))
        if (wanted(uuids, service.uuid))
            list.push_back(GattService{*service.uuid, std::nullopt, path.toStdString()});
    p.services_ = std::move(list);
    if (p.delegate_) p.delegate_->didDiscoverServices(p.shared_from_this(), std::nullopt);
}

// Answered from the object tree without a call to BlueZ. The service's handle is its object path,
// which must lie below this device and still be in the tree; a service of another device or one
// since removed is refused.
void BluezCentral::discoverCharacteristics(BluezPeripheral& p, const std::vector<std::string>& uuids,
                                           const GattService& service) {
    const QString servicePath = QString::fromStdString(service.handle);
    if (!p.connected_ || p.path_.isEmpty() || !servicePath.startsWith(p.path_ + QLatin1Char('/')) ||
        !tree_.services.count(servicePath)) {
        fail(
            p,
            [service](PeripheralDelegate& d, const PeripheralRef& r, const MaybeError& e) {
                d.didDiscoverCharacteristics(r, service, e);
            },
            notConnected);
        return;
    }
    GattService updated = service;
    // An engaged but empty list means that discovery ran and found nothing, as opposed to the
    // nullopt deliverServices() leaves.
    updated.characteristics.emplace();
    for (const auto& [path, characteristic] : ObjectTree::below(tree_.characteristics, servicePath))
        if (wanted(uuids, characteristic.uuid))
            updated.characteristics->push_back(
                GattCharacteristic{*characteristic.uuid, std::nullopt, path.toStdString()});
    // The stored list is updated before the report is posted, so services() already shows the
    // characteristics when the delegate hears of them. A service that is not in the list is
    // reported but not added.
    if (p.services_)
        for (auto& known : *p.services_)
            if (known.handle == updated.handle) known = updated;
    std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
    const std::uint64_t link = p.link_;
    post([weak, link, updated] {
        Ref p = weak.lock();
        if (p && p->link_ == link && p->delegate_)
            p->delegate_->didDiscoverCharacteristics(p, updated, std::nullopt);
    });
}

void BluezCentral::readValue(BluezPeripheral& p, const GattCharacteristic& characteristic) {
    const QString path = QString::fromStdString(characteristic.handle);
    if (!p.connected_ || p.path_.isEmpty() || !path.startsWith(p.path_ + QLatin1Char('/')) ||
        !tree_.characteristics.count(path)) {
        fail(
            p,
            [characteristic](PeripheralDelegate& d, const PeripheralRef& r, const MaybeError& e) {
                d.didUpdateValue(r, characteristic, e);
            },
            notConnected);
        return;
    }
    QDBusMessage read = call(path, gattCharacteristicInterface, QStringLiteral("ReadValue"));
    // ReadValue takes a dictionary of options; an empty one asks for a plain read.
    read << QVariantMap{};
    std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
    const std::uint64_t link = p.link_;
    callAsync(bus_, read, this, [weak, link, characteristic](const QDBusMessage& reply) {
        Ref p = weak.lock();
        if (!p || p->link_ != link || !p->delegate_) return;
        // A copy of what the caller passed in. On an error it goes back with whatever value it
        // already carried.
        GattCharacteristic answered = characteristic;
        if (isError(reply)) {
            p->delegate_->didUpdateValue(p, answered, BluetoothError{errorText(reply).toStdString()});
        } else if (reply.signature() != QLatin1String("ay")) {
            p->delegate_->didUpdateValue(p, answered, BluetoothError{"Unexpected reply to ReadValue."});
        } else {
            // The signature check above guarantees one argument, so at(0) is in range. An empty
            // array gives an empty value, not a missing one.
            const QByteArray bytes = reply.arguments().at(0).toByteArray();
            answered.value = Bytes(bytes.begin(), bytes.end());
            p->delegate_->didUpdateValue(p, answered, std::nullopt);
        }
    });
}

} // namespace varnel::bluez
