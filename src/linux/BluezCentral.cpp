#include "linux/BluezCentral.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include "linux/BluezValues.h"
#include "linux/DBusCall.h"

namespace varnel::bluez {
namespace {

using linux_platform::callAsync;
using linux_platform::isError;

const QString bluezService = QStringLiteral("org.bluez");
constexpr int retryMs = 2000;
const char* const objectManager = "org.freedesktop.DBus.ObjectManager";

} // namespace

BluezCentral::BluezCentral(QDBusConnection bus, std::unique_ptr<linux_platform::DirectBus> objects,
                           CentralDelegate& delegate, std::unique_ptr<RssiReader> rssi, Log log)
    : bus_(bus), delegate_(delegate), rssi_(std::move(rssi)), log_(std::move(log)),
      objects_(std::move(objects)) {
    objects_->onSignal([this](DBusMessage* m) { onSignal(m); });
    objects_->addMatch("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'");
    objects_->addMatch(
        "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager'");
    objects_->addMatch("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
                       "member='PropertiesChanged'");
    // Posted work runs once per turn of the loop, before it waits (or, where it does not wait, as it goes
    // on): an event of its own would cost an idle program another turn, as a read of the link RSSI does
    // every second.
    if (auto* loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] { runPosted(); });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, this, [this] { runPosted(); });
    }
    loadObjects();
}

BluezCentral::~BluezCentral() {
    for (auto& [id, p] : peripherals_)
        p->central_ = nullptr;
}

CentralState BluezCentral::state() const {
    if (!present_) return CentralState::noService;
    auto it = tree_.adapters.find(adapter_);
    if (it == tree_.adapters.end()) return CentralState::noAdapter;
    return it->second.powered ? CentralState::poweredOn : CentralState::poweredOff;
}

QDBusMessage BluezCentral::call(const QString& path, const QString& interface, const QString& method) const {
    return QDBusMessage::createMethodCall(bluezService, path, interface, method);
}

void BluezCentral::post(std::function<void()> work) {
    if (!QAbstractEventDispatcher::instance()) return QTimer::singleShot(0, this, std::move(work));
    posted_.push_back(std::move(work));
}

void BluezCentral::runPosted() {
    // What was posted before this turn; work that posts more (or a nested loop in it) leaves that for the
    // next turn, which an event then asks for so that the loop does not wait first.
    if (posted_.empty()) return;
    auto due = std::exchange(posted_, {});
    for (auto& work : due)
        work();
    if (!posted_.empty()) QTimer::singleShot(0, this, [] {});
}

void BluezCentral::loadObjects() {
    const std::uint64_t load = ++loads_;
    objects_->call(dbus_message_new_method_call("org.bluez", "/", objectManager, "GetManagedObjects"),
                   [this, load](DBusMessage* reply) {
                       if (load != loads_) return;
                       present_ = tree_.load(reply);
                       const char* sender = dbus_message_get_sender(reply);
                       if (present_) owner_ = sender ? sender : "";
                       refresh();
                       // bluetoothd is there but did not answer (slow at login, say): ask again rather than
                       // read as "no Bluetooth" until it restarts. Without it on the bus, its arrival
                       // reloads.
                       const char* error = dbus_message_get_error_name(reply);
                       if (!present_ && error && !dbus_message_is_error(reply, DBUS_ERROR_SERVICE_UNKNOWN) &&
                           !dbus_message_is_error(reply, DBUS_ERROR_NAME_HAS_NO_OWNER) &&
                           !dbus_message_is_error(reply, DBUS_ERROR_DISCONNECTED))
                           QTimer::singleShot(retryMs, this, [this, load] {
                               if (load == loads_) loadObjects();
                           });
                   });
}

void BluezCentral::vanished() {
    // bluetoothd is gone: so is every link, scan and object it held. Like a radio switched off, this is
    // reported as a state change only.
    ++loads_;
    present_ = false;
    owner_.clear();
    tree_.clear();
    refresh();
}

void BluezCentral::onSignal(DBusMessage* signal) {
    const char* sender = dbus_message_get_sender(signal);
    if (!sender) return;
    // Only the bus itself speaks for org.freedesktop.DBus; only BlueZ's current owner for BlueZ.
    if (dbus_message_is_signal(signal, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        if (std::string_view(sender) == DBUS_SERVICE_DBUS) ownerChanged(signal);
        return;
    }
    if (!present_ || owner_ != sender) return;
    if (dbus_message_is_signal(signal, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged"))
        onChanged(signal);
    else if (dbus_message_is_signal(signal, objectManager, "InterfacesAdded"))
        onAdded(signal);
    else if (dbus_message_is_signal(signal, objectManager, "InterfacesRemoved") && tree_.remove(signal))
        refresh();
}

void BluezCentral::ownerChanged(DBusMessage* signal) {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (!dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                               DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) ||
        std::string_view(name) != "org.bluez")
        return;
    if (*oldOwner) vanished();
    if (*newOwner) loadObjects();
}

void BluezCentral::onAdded(DBusMessage* signal) {
    auto path = tree_.add(signal);
    if (!path) return;
    const bool knownDevice = byPath_.count(*path) != 0;
    refresh();
    if (!knownDevice && byPath_.count(*path)) report(*path);
}

void BluezCentral::onChanged(DBusMessage* signal) {
    auto change = tree_.change(signal);
    if (!change) return;
    const QString& path = change->path;
    auto has = [&](std::string_view name) { return change->names.count(name) != 0; };

    if (change->interface == adapterInterface) {
        if (path == adapter_ && has("Discovering") && !tree_.adapters[path].discovering && !startInFlight_)
            scanning_ = false;
        refresh();
        return;
    }
    if (change->interface != deviceInterface) return;
    if (has("Address")) refresh();
    Ref p = peripheralAt(path);
    if (!p) return;
    const DeviceObject& device = tree_.devices[path];
    if (has("Name") && device.name) p->name_ = device.name;
    if (has("Connected")) connectedChanged(*p, device.connected);
    if (has("ServicesResolved") && device.servicesResolved) servicesResolved(*p);
    // Only a change that brings an RSSI is an advertisement heard now: with any other (new manufacturer
    // data, a name) the cached RSSI would go out as a fresh reading, and a stale one can hold off a lock.
    if (has("RSSI")) report(path);
}

void BluezCentral::refresh() {
    chooseAdapter();
    const bool usable = state() == CentralState::poweredOn;
    if (!usable) {
        // Powered off or gone: BlueZ stops discovery and drops every link itself.
        scanning_ = false;
        startInFlight_ = false;
        if (usable_)
            for (auto& [id, p] : peripherals_)
                dropLink(*p);
    }
    usable_ = usable;
    attachDevices();
    reportState();
}

void BluezCentral::chooseAdapter() {
    QString chosen;
    for (const auto& [path, adapter] : tree_.adapters)
        if (adapter.powered) {
            chosen = path;
            break;
        }
    if (chosen.isEmpty() && !tree_.adapters.empty()) chosen = tree_.adapters.begin()->first;
    if (chosen == adapter_) return;
    adapter_ = chosen;
    scanning_ = false;
    startInFlight_ = false;
    ++scans_;
    for (auto& [id, p] : peripherals_)
        dropLink(*p);
}

void BluezCentral::attachDevices() {
    std::map<QString, Uuid> found;
    if (!adapter_.isEmpty())
        for (const auto& [path, device] : ObjectTree::below(tree_.devices, adapter_)) {
            if (!device.address) continue;
            auto id = peripheralIdentifier(*device.address);
            if (!id || found.count(path)) continue;
            found[path] = *id;
            Ref p = peripheral(*id);
            if (device.name) p->name_ = device.name;
            p->address_ = *device.address;
            if (p->path_ == path) continue;
            p->path_ = path;
            p->connected_ = device.connected;
            if (p->connectPending_ && !p->connectSent_) sendConnect(*p);
        }
    for (auto it = peripherals_.begin(); it != peripherals_.end();) {
        BluezPeripheral& p = *it->second;
        if (!p.path_.isEmpty() && !found.count(p.path_)) deviceGone(p);
        it = kept(it->second) ? std::next(it) : peripherals_.erase(it);
    }
    byPath_ = std::move(found);
}

void BluezCentral::deviceGone(BluezPeripheral& p) {
    // BlueZ forgot the device: any link it had is over.
    p.path_.clear();
    p.connectSent_ = false;
    if (p.connected_ || p.disconnectPending_) {
        p.connected_ = false;
        p.disconnectPending_ = false;
        linkDown(p);
    }
}

bool BluezCentral::kept(const Ref& p) {
    // Phones rotate their addresses, so a peripheral is kept only while BlueZ knows its device, while its
    // link needs it, or while someone besides us holds it (our own reference is one of the count); one
    // that is held stays the same object when its device returns.
    return !p->path_.isEmpty() || p->busy() || p.use_count() > 1;
}

void BluezCentral::reportState() {
    const CentralState now = state();
    if (reported_ == now) return;
    reported_ = now;
    delegate_.centralDidUpdateState(*this);
}

void BluezCentral::report(const QString& devicePath) {
    if (!scanning_) return;
    auto it = tree_.devices.find(devicePath);
    Ref p = peripheralAt(devicePath);
    if (it == tree_.devices.end() || !p || !it->second.rssi) return;
    Advertisement ad{it->second.name, it->second.manufacturerData, it->second.paired};
    delegate_.didDiscover(*this, p, ad, *it->second.rssi);
}

BluezCentral::Ref BluezCentral::peripheral(const Uuid& id) {
    Ref& p = peripherals_[id];
    if (!p) p = std::make_shared<BluezPeripheral>(*this, id);
    return p;
}

BluezCentral::Ref BluezCentral::peripheralAt(const QString& devicePath) const {
    auto it = byPath_.find(devicePath);
    if (it == byPath_.end()) return nullptr;
    auto p = peripherals_.find(it->second);
    return p == peripherals_.end() ? nullptr : p->second;
}

BluezCentral::Ref BluezCentral::own(const PeripheralRef& p) const {
    if (!p) return nullptr;
    auto it = peripherals_.find(p->identifier());
    return it != peripherals_.end() && it->second.get() == p.get() ? it->second : nullptr;
}

void BluezCentral::scan() {
    if (state() != CentralState::poweredOn || scanning_) return;
    scanning_ = true;
    startInFlight_ = true;
    const std::uint64_t scan = ++scans_;
    const QString adapter = adapter_;
    QDBusMessage filter = call(adapter, adapterInterface, QStringLiteral("SetDiscoveryFilter"));
    filter << QVariantMap{{QStringLiteral("Transport"), QStringLiteral("le")},
                          {QStringLiteral("DuplicateData"), true}};
    // The filter only narrows and repeats reports; discovery starts even if BlueZ refuses it.
    callAsync(bus_, filter, this, [this, scan, adapter](const QDBusMessage&) {
        if (scan != scans_) return;
        callAsync(bus_, call(adapter, adapterInterface, QStringLiteral("StartDiscovery")), this,
                  [this, scan](const QDBusMessage& reply) {
                      if (scan != scans_) return;
                      startInFlight_ = false;
                      if (isError(reply) && reply.errorName() != QLatin1String("org.bluez.Error.InProgress"))
                          scanning_ = false;
                  });
    });
}

void BluezCentral::stopScan() {
    if (!scanning_) return;
    scanning_ = false;
    startInFlight_ = false;
    ++scans_;
    callAsync(bus_, call(adapter_, adapterInterface, QStringLiteral("StopDiscovery")), this, nullptr);
}

std::vector<PeripheralRef> BluezCentral::retrievePeripherals(const std::vector<Uuid>& identifiers) {
    std::vector<PeripheralRef> known;
    for (const auto& id : identifiers)
        if (auto it = peripherals_.find(id); it != peripherals_.end()) known.push_back(it->second);
    return known;
}

} // namespace varnel::bluez
