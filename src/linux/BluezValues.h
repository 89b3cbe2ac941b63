#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include <dbus/dbus.h>

#include "engine/Central.h"
#include "model/Uuid.h"

namespace varnel::bluez {

// Peripheral identifiers are name-based UUIDs of the address text in this namespace, so a device keeps
// its identifier across restarts.
inline constexpr std::string_view identifierNamespace = "9644C37C-026C-4567-A59F-5B68173583F7";

// "aa:bb:cc:dd:ee:01" in upper case; nothing for text that is not a Bluetooth address.
std::optional<std::string> normalAddress(std::string_view address);
std::optional<Uuid> peripheralIdentifier(std::string_view address);

// A property's value as it arrives in a message: an iterator at the variant that holds it.
using Value = DBusMessageIter;

// D-Bus property values, each only when it has the type BlueZ documents for it.
std::optional<int> rssiValue(Value value);           // int16
std::optional<bool> boolValue(Value value);          // boolean
std::optional<std::string> stringValue(Value value); // string
// ManufacturerData (a{qv}, each value a byte array) as the bytes of one record: the company identifier
// in little-endian order, then its data. Apple's record is taken when there are several.
std::optional<Bytes> manufacturerData(Value value);

// The controller index of an adapter object, "/org/bluez/hci3" giving 3.
std::optional<int> adapterIndex(const QString& adapterPath);

} // namespace varnel::bluez
