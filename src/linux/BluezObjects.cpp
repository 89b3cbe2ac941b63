/*
 * Mirrors BlueZ's object tree in four maps keyed by object path, one for each kind of interface
 * kept. A full reply or an added-interfaces signal goes through addInterfaces(), which starts a
 * fresh object and fills it. A property change goes through change() to the same apply()
 * functions, which update the existing object and note what happened to each property. Signatures
 * are checked before any argument is read, because the helpers below walk the message without
 * checking types again. Names and iterators point into the message, so they must not outlive the
 * call that received it.
 */
#include "linux/BluezObjects.h"

#include <algorithm>
#include <vector>

#include "linux/BluezValues.h"

namespace varnel::bluez {
namespace {

// The arguments of a message whose signature has been checked, one after the other.
struct Arguments {
    // Always at the next argument not yet handed out.
    DBusMessageIter at;

    explicit Arguments(DBusMessage* message) { dbus_message_iter_init(message, &at); }
    // Returns the current position and then moves on, so calls must follow the order of the
    // signature, one statement at a time where there are several.
    DBusMessageIter next() {
        DBusMessageIter here = at;
        dbus_message_iter_next(&at);
        return here;
    }
};

// The iterator must be at a string or an object path. The returned pointer belongs to the message
// and is not copied.
const char* text(DBusMessageIter at) {
    const char* out = nullptr;
    dbus_message_iter_get_basic(&at, &out);
    return out ? out : "";
}

// The entries of a dictionary (or the items of an array) at `array`, each handed to `each` as an
// iterator at its first field.
template <typename Each> void forEach(DBusMessageIter array, Each each) {
    // Recursing gives a separate iterator over the contents. An empty array ends the loop at once.
    DBusMessageIter item;
    dbus_message_iter_recurse(&array, &item);
    for (int type; (type = dbus_message_iter_get_arg_type(&item)) != DBUS_TYPE_INVALID;
         dbus_message_iter_next(&item)) {
        if (type == DBUS_TYPE_DICT_ENTRY) {
            // A dictionary entry is a container of its own, so it is entered to reach the key. The
            // callback gets its own copy of the iterator and may advance it to the value without
            // disturbing this loop.
            DBusMessageIter field;
            dbus_message_iter_recurse(&item, &field);
            each(field);
        } else {
            each(item);
        }
    }
}

// The properties an a{sv} names, each with an iterator at its variant.
using Properties = std::vector<std::pair<const char*, Value>>;
Properties readProperties(DBusMessageIter dictionary) {
    Properties out;
    forEach(dictionary, [&](DBusMessageIter field) {
        // The key has to be read before the iterator moves on to the variant.
        const char* name = text(field);
        dbus_message_iter_next(&field);
        out.emplace_back(name, field);
    });
    return out;
}

using Names = std::vector<const char*>;
Names readNames(DBusMessageIter array) {
    Names out;
    forEach(array, [&](DBusMessageIter item) { out.push_back(text(item)); });
    return out;
}

// What one change did to an object; the path and interface are filled in by the caller.
using Taken = ObjectTree::Change;

// Takes the properties one change (or a new object) names into their fields, and notes in `taken` each
// one that took a new value or was cleared, and each that came with a value of another type, which is not
// taken.
struct Reader {
    const Properties& changed;
    const Names& invalidated;
    Taken taken;

    template <typename T, typename Read>
    void take(std::optional<T>& field, std::string_view name, Read read) {
        // Compares by content, as the names in the message and the literals passed in are
        // different pointers.
        auto named = [&](const char* n) { return name == n; };
        // A new value wins over an invalidation of the same name, and the first of two equal names
        // is used.
        if (auto it =
                std::find_if(changed.begin(), changed.end(), [&](const auto& p) { return named(p.first); });
            it != changed.end()) {
            auto value = read(it->second);
            // The reader gives nothing for a wrong type, and also for a string that is no valid
            // address. The field keeps its old value and the name goes to `refused`, not to
            // `names`.
            if (!value) {
                taken.refused.insert(name);
                return;
            }
            field = std::move(*value);
        } else if (std::any_of(invalidated.begin(), invalidated.end(), named)) {
            // Invalidated means the old value no longer holds and no new one was sent, so the
            // field becomes unknown.
            field.reset();
        } else {
            return;
        }
        // Noted without comparing old and new, so a value sent again unchanged is listed too. The
        // set stores views, so `name` must be a literal or other text that lives on.
        taken.names.insert(name);
    }

    // Runs a plain bool through take(). An invalidated flag becomes false, while a refused or
    // unmentioned one keeps its value, because the optional starts out holding it.
    void flag(bool& field, std::string_view name) {
        std::optional<bool> value = field;
        take(value, name, boolValue);
        field = value.value_or(false);
    }
};

Taken apply(AdapterObject& adapter, const Properties& changed, const Names& invalidated) {
    Reader read{changed, invalidated, {}};
    read.flag(adapter.powered, "Powered");
    read.flag(adapter.discovering, "Discovering");
    return std::move(read.taken);
}

Taken apply(DeviceObject& device, const Properties& changed, const Names& invalidated) {
    Reader read{changed, invalidated, {}};
    // Stored in upper case, so that one device has one spelling whatever case the message used.
    read.take(device.address, "Address", [](Value v) -> std::optional<std::string> {
        auto text = stringValue(v);
        return text ? normalAddress(*text) : std::nullopt;
    });
    read.take(device.name, "Name", [](Value v) -> std::optional<std::string> {
        auto text = stringValue(v);
        return text ? std::optional(deviceName(*text)) : std::nullopt;
    });
    read.take(device.rssi, "RSSI", rssiValue);
    read.take(device.manufacturerData, "ManufacturerData", manufacturerData);
    read.take(device.paired, "Paired", boolValue);
    read.flag(device.connected, "Connected");
    read.flag(device.servicesResolved, "ServicesResolved");
    return std::move(read.taken);
}

Taken apply(GattObject& object, const Properties& changed, const Names& invalidated) {
    Reader read{changed, invalidated, {}};
    read.take(object.uuid, "UUID", [](Value v) -> std::optional<std::string> {
        auto text = stringValue(v);
        return text ? std::optional(gattUuid(*text)) : std::nullopt;
    });
    return std::move(read.taken);
}

// Paths with a common prefix are neighbours in the sorted map, so the loop can stop at the first
// that differs. The slash keeps "/org/bluez/hci1" from matching "/org/bluez/hci10/dev_X"; the
// parent itself is not erased.
template <typename T> void eraseBelow(std::map<QString, T>& objects, const QString& parent) {
    const QString prefix = parent + QLatin1Char('/');
    auto it = objects.lower_bound(prefix);
    while (it != objects.end() && it->first.startsWith(prefix))
        it = objects.erase(it);
}

} // namespace

void ObjectTree::clear() {
    adapters.clear();
    devices.clear();
    services.clear();
    characteristics.clear();
}

bool ObjectTree::load(DBusMessage* reply) {
    // Cleared before the reply is checked, so after a false result the tree is empty, not the old
    // one.
    clear();
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_has_signature(reply, "a{oa{sa{sv}}}"))
        return false;
    Arguments args(reply);
    forEach(args.next(), [&](DBusMessageIter field) {
        const QString path = QString::fromUtf8(text(field));
        dbus_message_iter_next(&field);
        addInterfaces(path, field);
    });
    return true;
}

// Returns the path for any well-formed signal, even if none of its interfaces is one we keep.
std::optional<QString> ObjectTree::add(DBusMessage* signal) {
    if (!dbus_message_has_signature(signal, "oa{sa{sv}}")) return std::nullopt;
    Arguments args(signal);
    const QString path = QString::fromUtf8(text(args.next()));
    addInterfaces(path, args.next());
    return path;
}

std::optional<QString> ObjectTree::remove(DBusMessage* signal) {
    if (!dbus_message_has_signature(signal, "oas")) return std::nullopt;
    Arguments args(signal);
    const QString path = QString::fromUtf8(text(args.next()));
    // One signal can name several interfaces of the object; names we do not keep are passed over.
    for (const char* name : readNames(args.next()))
        removeInterface(path, QLatin1String(name));
    return path;
}

// Gives nothing for a malformed signal, an interface we do not keep or an object not in the tree;
// a property change never creates an object.
std::optional<ObjectTree::Change> ObjectTree::change(DBusMessage* signal) {
    if (!dbus_message_has_signature(signal, "sa{sv}as") || !dbus_message_get_path(signal))
        return std::nullopt;
    Arguments args(signal);
    const QLatin1String interface(text(args.next()));
    const Properties changed = readProperties(args.next());
    const Names invalidated = readNames(args.next());
    const QString path = QString::fromUtf8(dbus_message_get_path(signal));
    // Generic over the map so that the four kinds share one body; the type of the found object
    // picks the apply() overload.
    auto update = [&](auto& objects, const QString& kept) -> std::optional<Change> {
        auto it = objects.find(path);
        if (it == objects.end()) return std::nullopt;
        Change taken = apply(it->second, changed, invalidated);
        taken.path = path;
        // Takes the lasting constant, not the name read from the message.
        taken.interface = kept;
        return taken;
    };
    if (interface == adapterInterface) return update(adapters, adapterInterface);
    if (interface == deviceInterface) return update(devices, deviceInterface);
    if (interface == gattServiceInterface) return update(services, gattServiceInterface);
    if (interface == gattCharacteristicInterface) return update(characteristics, gattCharacteristicInterface);
    return std::nullopt;
}

void ObjectTree::addInterfaces(const QString& path, DBusMessageIter interfaces) {
    forEach(interfaces, [&](DBusMessageIter field) {
        const QLatin1String interface(text(field));
        dbus_message_iter_next(&field);
        // Read for any interface, though those we do not keep then go unused.
        const Properties properties = readProperties(field);
        // A fresh object: what we knew of an earlier one at this path is gone.
        if (interface == adapterInterface)
            apply(adapters[path] = AdapterObject{}, properties, {});
        else if (interface == deviceInterface)
            apply(devices[path] = DeviceObject{}, properties, {});
        else if (interface == gattServiceInterface)
            apply(services[path] = GattObject{}, properties, {});
        else if (interface == gattCharacteristicInterface)
            apply(characteristics[path] = GattObject{}, properties, {});
    });
}

// Removes the object with everything below it, so no characteristic outlives its service or device
// here. A later removal signal for something already erased has no effect.
void ObjectTree::removeInterface(const QString& path, QLatin1String interface) {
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
