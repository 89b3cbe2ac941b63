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

enum class Took { nothing, value, refused };

// Takes one property into its field: `value` when the field was changed or cleared by it, `refused` when
// it came with a value of another type, which is not taken.
template <typename T, typename Read>
Took take(std::optional<T>& field, const QVariantMap& changed, const QStringList& invalidated, const char* name,
          Read read) {
    const QString key = QLatin1String(name);
    if (auto it = changed.find(key); it != changed.end()) {
        auto value = read(*it);
        if (!value) return Took::refused;
        field = std::move(*value);
        return Took::value;
    }
    if (!invalidated.contains(key)) return Took::nothing;
    field.reset();
    return Took::value;
}

Took takeFlag(bool& field, const QVariantMap& changed, const QStringList& invalidated, const char* name) {
    std::optional<bool> value = field;
    const Took took = take(value, changed, invalidated, name, boolValue);
    field = value.value_or(false);
    return took;
}

// What one change did to an object; the interface is filled in by the caller.
using Taken = ObjectTree::Change;

void note(Taken& taken, Took took, const char* name) {
    if (took == Took::value) taken.names.insert(QLatin1String(name));
    else if (took == Took::refused) taken.refused.insert(QLatin1String(name));
}

Taken apply(AdapterObject& adapter, const QVariantMap& changed, const QStringList& invalidated) {
    Taken taken;
    note(taken, takeFlag(adapter.powered, changed, invalidated, "Powered"), "Powered");
    note(taken, takeFlag(adapter.discovering, changed, invalidated, "Discovering"), "Discovering");
    return taken;
}

Taken apply(DeviceObject& device, const QVariantMap& changed, const QStringList& invalidated) {
    Taken taken;
    note(taken,
         take(device.address, changed, invalidated, "Address",
              [](const QVariant& v) -> std::optional<std::string> {
                  auto text = stringValue(v);
                  return text ? normalAddress(*text) : std::nullopt;
              }),
         "Address");
    note(taken, take(device.name, changed, invalidated, "Name", stringValue), "Name");
    note(taken, take(device.rssi, changed, invalidated, "RSSI", rssiValue), "RSSI");
    note(taken, take(device.manufacturerData, changed, invalidated, "ManufacturerData", manufacturerData),
         "ManufacturerData");
    note(taken, takeFlag(device.connected, changed, invalidated, "Connected"), "Connected");
    note(taken, takeFlag(device.servicesResolved, changed, invalidated, "ServicesResolved"), "ServicesResolved");
    return taken;
}

Taken apply(GattObject& object, const QVariantMap& changed, const QStringList& invalidated) {
    Taken taken;
    note(taken,
         take(object.uuid, changed, invalidated, "UUID",
              [](const QVariant& v) -> std::optional<std::string> {
                  auto text = stringValue(v);
                  return text ? std::optional(gattUuid(*text)) : std::nullopt;
              }),
         "UUID");
    return taken;
}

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
