// Connections: Device1.Connect and Disconnect, and the Connected property.
#include "linux/BluezCentral.h"

#include "linux/DBusCall.h"

namespace varnel::bluez {
namespace {

using linux_platform::callAsync;
using linux_platform::errorText;
using linux_platform::isError;

} // namespace

// Does nothing, and reports nothing, unless the adapter is powered on and the peripheral is fully
// disconnected.
void BluezCentral::connect(const PeripheralRef& ref) {
    Ref p = own(ref);
    if (!p || state() != CentralState::poweredOn || p->state() != PeripheralState::disconnected) return;
    // Replies to an earlier attempt carry the old number and are ignored from here on.
    ++p->link_;
    p->connectPending_ = true;
    p->connectSent_ = false;
    // A report still owed for a cancelled attempt is given up. Were it left set, linkUp() would
    // return early and the new link would never be reported.
    p->owesDisconnect_ = false;
    // A device BlueZ does not know right now is connected once it is heard again.
    if (!p->path_.isEmpty()) sendConnect(*p);
}

// Needs a known path. Success can show up as this reply or as the Connected property, in either
// order: whichever comes first clears connectPending_, and the other then finds nothing to do, so
// didConnect is reported once.
void BluezCentral::sendConnect(BluezPeripheral& p) {
    p.connectSent_ = true;
    const std::uint64_t link = p.link_;
    std::weak_ptr<BluezPeripheral> weak = p.weak_from_this();
    callAsync(bus_, call(p.path_, deviceInterface, QStringLiteral("Connect")), this,
              [this, weak, link](const QDBusMessage& reply) {
                  Ref p = weak.lock();
                  if (!p || p->link_ != link || !p->connectPending_) return;
                  p->connectPending_ = false;
                  if (!isError(reply) ||
                      reply.errorName() == QLatin1String("org.bluez.Error.AlreadyConnected")) {
                      p->connected_ = true;
                      linkUp(*p);
                  } else {
                      // The flags are cleared before the delegate is told, so it can call
                      // connect() again from didFailToConnect.
                      p->connectSent_ = false;
                      delegate_.didFailToConnect(*this, p, BluetoothError{errorText(reply).toStdString()});
                  }
              });
}

void BluezCentral::cancelConnection(const PeripheralRef& ref) {
    Ref p = own(ref);
    if (!p || p->disconnectPending_ || (!p->connected_ && !p->connectPending_)) return;
    // Worked out before the flags it depends on are cleared below.
    const bool sent = p->connected_ || p->connectSent_;
    ++p->link_;
    p->connectPending_ = false;
    p->connectSent_ = false;
    // Cancelling ends in a disconnection report, for a link as for an attempt.
    p->owesDisconnect_ = true;
    std::weak_ptr<BluezPeripheral> weak = p;
    if (!sent || p->path_.isEmpty()) {
        // BlueZ was never asked to connect, so there is nothing to disconnect. If connect() is
        // called before this runs, the state is no longer disconnected and the new attempt is left
        // alone.
        post([this, weak] {
            Ref p = weak.lock();
            if (p && p->state() == PeripheralState::disconnected) linkDown(*p);
        });
        return;
    }
    p->disconnectPending_ = true;
    const QString path = p->path_;
    callAsync(bus_, call(path, deviceInterface, QStringLiteral("Disconnect")), this,
              [this, weak, path](const QDBusMessage& reply) {
                  Ref p = weak.lock();
                  // The Connected property may have ended the link before this reply;
                  // connectedChanged() has then cleared the flag and reported.
                  if (!p || !p->disconnectPending_) return;
                  p->disconnectPending_ = false;
                  auto device = tree_.devices.find(path);
                  // An error means the link survives only if the tree still shows the device
                  // connected. An error for a device that is gone or already down counts as
                  // disconnected.
                  const bool stillUp =
                      isError(reply) && device != tree_.devices.end() && device->second.connected;
                  p->connected_ = stillUp;
                  if (!stillUp) linkDown(*p);
              });
}

void BluezCentral::connectedChanged(BluezPeripheral& p, bool connected) {
    if (connected) {
        if (p.connected_) return;
        p.connected_ = true;
        // A link we did not ask for reads connected without a report, as it would on any central.
        if (p.connectPending_ && !p.disconnectPending_) {
            p.connectPending_ = false;
            linkUp(p);
        }
        return;
    }
    // A false value does not end an attempt that is still waiting for its reply.
    if (!p.connected_ && !p.disconnectPending_) return;
    p.connected_ = false;
    p.disconnectPending_ = false;
    linkDown(p);
}

void BluezCentral::linkUp(BluezPeripheral& p) {
    if (p.owesDisconnect_) return;
    p.owesDisconnect_ = true;
    delegate_.didConnect(*this, p.shared_from_this());
}

// Callers clear connected_ and disconnectPending_ first. The rest is reset before the delegate is
// called, so connect() works from didDisconnect. A link that was never reported ends without a
// report.
void BluezCentral::linkDown(BluezPeripheral& p) {
    ++p.link_;
    p.connectPending_ = false;
    p.connectSent_ = false;
    p.services_.reset();
    p.serviceRequests_.clear();
    if (!p.owesDisconnect_) return;
    p.owesDisconnect_ = false;
    delegate_.didDisconnect(*this, p.shared_from_this(), std::nullopt);
}

// Resets the same state as linkDown() and the remaining flags, but tells the delegate nothing,
// even if a report was due.
void BluezCentral::dropLink(BluezPeripheral& p) {
    ++p.link_;
    p.connected_ = false;
    p.connectPending_ = false;
    p.connectSent_ = false;
    p.disconnectPending_ = false;
    p.owesDisconnect_ = false;
    p.services_.reset();
    p.serviceRequests_.clear();
}

} // namespace varnel::bluez
