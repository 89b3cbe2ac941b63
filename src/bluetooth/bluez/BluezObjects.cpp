#include "bluetooth/bluez/BluezObjects.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include "bluetooth/bluez/BluezValues.h"
#include "services/linux/DBusProperty.h"

namespace varnel::bluez {
namespace {

using Interfaces = std::map<QString, QVariantMap>;

// a{sa{sv}}: interface name to its properties.
Interfaces readInterfaces(const QDBusArgument& arg) {
    Interfaces out;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString name;
        QVariantMap properties;
        arg.beginMapEntry();
        arg >> name >> properties;
        arg.endMapEntry();
        out[name] = properties;
    }
    arg.endMap();
    return out;
}

// What one change did to an object; the interface is filled in by the caller.
using Taken = ObjectTree::Change;

// Takes the properties one change (or a new object) names into their fields, and notes in `taken` each
// one that took a new value or was cleared, and each that came with a value of another type, which is not
// taken. Names come as QStringLiteral: a change arrives with every advertisement, and they cost it nothing.
struct Reader {
    const QVariantMap& changed;
    const QStringList& invalidated;
    Taken taken;

    template <typename T, typename Read> void take(std::optional<T>& field, const QString& name, Read read) {
        if (auto it = changed.find(name); it != changed.end()) {
            auto value = read(*it);
            if (!value) {
                taken.refused.insert(name);
                return;
            }
            field = std::move(*value);
        } else if (invalidated.contains(name)) {
            field.reset();
        } else {
            return;
        }
        taken.names.insert(name);
    }

    void flag(bool& field, const QString& name) {
        std::optional<bool> value = field;
        take(value, name, boolValue);
        field = value.value_or(false);
    }
};

Taken apply(AdapterObject& adapter, const QVariantMap& changed, const QStringList& invalidated) {
    Reader read{changed, invalidated, {}};
    read.flag(adapter.powered, QStringLiteral("Powered"));
    read.flag(adapter.discovering, QStringLiteral("Discovering"));
    return std::move(read.taken);
}

Taken apply(DeviceObject& device, const QVariantMap& changed, const QStringList& invalidated) {
    Reader read{changed, invalidated, {}};
    read.take(device.address, QStringLiteral("Address"), [](const QVariant& v) -> std::optional<std::string> {
        auto text = stringValue(v);
        return text ? normalAddress(*text) : std::nullopt;
    });
    read.take(device.name, QStringLiteral("Name"), stringValue);
    read.take(device.rssi, QStringLiteral("RSSI"), rssiValue);
    read.take(device.manufacturerData, QStringLiteral("ManufacturerData"), manufacturerData);
    read.flag(device.connected, QStringLiteral("Connected"));
    read.flag(device.servicesResolved, QStringLiteral("ServicesResolved"));
    return std::move(read.taken);
}

Taken apply(GattObject& object, const QVariantMap& changed, const QStringList& invalidated) {
    Reader read{changed, invalidated, {}};
    read.take(object.uuid, QStringLiteral("UUID"), [](const QVariant& v) -> std::optional<std::string> {
        auto text = stringValue(v);
        return text ? std::optional(gattUuid(*text)) : std::nullopt;
    });
    return std::move(read.taken);
}

// Paths sharing a prefix lie next to each other in the sorted map, so the walk starts at the first
// candidate and stops at the first mismatch. The slash keeps siblings apart: below /org/bluez/hci1
// takes /org/bluez/hci1/dev_A but not /org/bluez/hci10/dev_A. The parent itself is not erased.
template <typename T> void eraseBelow(std::map<QString, T>& objects, const QString& parent) {
    const QString prefix = parent + QLatin1Char('/');
    auto it = objects.lower_bound(prefix);
    while (it != objects.end() && it->first.startsWith(prefix)) it = objects.erase(it);
}

} // namespace

void ObjectTree::clear() {
    adapters.clear();
    devices.clear();
    services.clear();
    characteristics.clear();
}

bool ObjectTree::load(const QDBusMessage& reply) {
    clear();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return false;
    const auto arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        arg.beginMapEntry();
        arg >> path;
        Interfaces interfaces = readInterfaces(arg);
        arg.endMapEntry();
        for (const auto& [name, properties] : interfaces) addInterface(path.path(), name, properties);
    }
    arg.endMap();
    return true;
}

std::optional<QString> ObjectTree::add(const QDBusMessage& signal) {
    if (signal.signature() != QLatin1String("oa{sa{sv}}")) return std::nullopt;
    const QString path = signal.arguments().at(0).value<QDBusObjectPath>().path();
    const Interfaces interfaces = readInterfaces(signal.arguments().at(1).value<QDBusArgument>());
    for (const auto& [name, properties] : interfaces) addInterface(path, name, properties);
    return path;
}

std::optional<QString> ObjectTree::remove(const QDBusMessage& signal) {
    if (signal.signature() != QLatin1String("oas")) return std::nullopt;
    const QString path = signal.arguments().at(0).value<QDBusObjectPath>().path();
    QStringList names;
    const QVariant& list = signal.arguments().at(1);
    if (list.metaType() == QMetaType::fromType<QStringList>()) names = list.toStringList();
    else list.value<QDBusArgument>() >> names;
    for (const auto& name : names) removeInterface(path, name);
    return path;
}

std::optional<ObjectTree::Change> ObjectTree::change(const QString& path, const QDBusMessage& signal) {
    auto change = linux_platform::readPropertiesChange(signal);
    if (!change) return std::nullopt;
    auto update = [&](auto& objects) -> std::optional<Change> {
        auto it = objects.find(path);
        if (it == objects.end()) return std::nullopt;
        Change taken = apply(it->second, change->changed, change->invalidated);
        taken.interface = change->interface;
        return taken;
    };
    if (change->interface == adapterInterface) return update(adapters);
    if (change->interface == deviceInterface) return update(devices);
    if (change->interface == gattServiceInterface) return update(services);
    if (change->interface == gattCharacteristicInterface) return update(characteristics);
    return std::nullopt;
}

void ObjectTree::addInterface(const QString& path, const QString& interface, const QVariantMap& properties) {
    // A fresh object: what we knew of an earlier one at this path is gone.
    if (interface == adapterInterface) apply(adapters[path] = AdapterObject{}, properties, {});
    else if (interface == deviceInterface) apply(devices[path] = DeviceObject{}, properties, {});
    else if (interface == gattServiceInterface) apply(services[path] = GattObject{}, properties, {});
    else if (interface == gattCharacteristicInterface) apply(characteristics[path] = GattObject{}, properties, {});
}

void ObjectTree::removeInterface(const QString& path, const QString& interface) {
    if (interface == adapterInterface) {
        adapters.erase(path);
        // BlueZ may not announce the removal of everything below a vanished adapter.
        eraseBelow(devices, path);
        eraseBelow(services, path);
        eraseBelow(characteristics, path);
    } else if (interface == deviceInterface) {
        devices.erase(path);
        eraseBelow(services, path);
        eraseBelow(characteristics, path);
    } else if (interface == gattServiceInterface) {
        services.erase(path);
        eraseBelow(characteristics, path);
    } else if (interface == gattCharacteristicInterface) {
        characteristics.erase(path);
    }
}

} // namespace varnel::bluez
