#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <string_view>

#include <QString>

#include <dbus/dbus.h>

#include "engine/Central.h"

namespace varnel::bluez {

inline const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
inline const QString deviceInterface = QStringLiteral("org.bluez.Device1");
inline const QString gattServiceInterface = QStringLiteral("org.bluez.GattService1");
inline const QString gattCharacteristicInterface = QStringLiteral("org.bluez.GattCharacteristic1");

// What we keep of BlueZ's objects. A property of an unexpected type leaves the field as it was.
struct AdapterObject {
    bool powered = false;
    bool discovering = false;
};

struct DeviceObject {
    std::optional<std::string> address; // upper case
    std::optional<std::string> name;
    std::optional<int> rssi;
    std::optional<Bytes> manufacturerData;
    std::optional<bool> paired;
    bool connected = false;
    bool servicesResolved = false;
};

struct GattObject {
    std::optional<std::string> uuid; // full lower-case form
};

// A copy of BlueZ's object tree, kept up to date from its ObjectManager and PropertiesChanged signals,
// read in place from the messages. Objects belong to the adapter or device whose path is their prefix.
class ObjectTree {
  public:
    struct Change {
        QString path;
        QString interface;
        // Property names, as the static texts of what we keep.
        std::set<std::string_view> names;   // properties that took a new value or were invalidated
        std::set<std::string_view> refused; // properties that came with a value of another type, not taken
    };

    // Replaces the whole tree from a GetManagedObjects reply; false when the reply has another form.
    bool load(DBusMessage* reply);
    void clear();
    // InterfacesAdded and InterfacesRemoved: the object path concerned, nothing when malformed.
    std::optional<QString> add(DBusMessage* signal);
    std::optional<QString> remove(DBusMessage* signal);
    // PropertiesChanged of the object at the signal's path, for an interface we keep.
    std::optional<Change> change(DBusMessage* signal);

    // The objects of `interface` kind below `parent` ("/org/bluez/hci0" holds ".../dev_...").
    template <typename T>
    static std::map<QString, T> below(const std::map<QString, T>& objects, const QString& parent) {
        std::map<QString, T> out;
        const QString prefix = parent + QLatin1Char('/');
        for (auto it = objects.lower_bound(prefix); it != objects.end() && it->first.startsWith(prefix); ++it)
            out.insert(*it);
        return out;
    }

    std::map<QString, AdapterObject> adapters;
    std::map<QString, DeviceObject> devices;
    std::map<QString, GattObject> services;
    std::map<QString, GattObject> characteristics;

  private:
    // `interfaces` is at an a{sa{sv}}.
    void addInterfaces(const QString& path, DBusMessageIter interfaces);
    void removeInterface(const QString& path, QLatin1String interface);
};

} // namespace varnel::bluez
