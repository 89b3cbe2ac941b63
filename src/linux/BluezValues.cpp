/*
 * Turns D-Bus variants, address text and adapter paths into plain values. Each reader accepts one
 * exact type and gives nothing for another, which lets the object tree tell a refused property
 * from a changed one. The variant readers share content(), which opens the variant and checks what
 * is inside. Results are copies and stay valid after the message is released.
 */
#include "linux/BluezValues.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <QUuid>

namespace varnel::bluez {
namespace {

constexpr std::uint16_t appleCompany = 0x004C;

// What the variant `value` holds, when it is of `type`.
std::optional<DBusMessageIter> content(DBusMessageIter value, int type) {
    // Checked before recursing, because libdbus allows that only on a container.
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_VARIANT) return std::nullopt;
    DBusMessageIter in;
    dbus_message_iter_recurse(&value, &in);
    if (dbus_message_iter_get_arg_type(&in) != type) return std::nullopt;
    return in;
}

} // namespace

// 17 characters are six pairs of hex digits and five colons. The colons sit at 2, 5, 8, 11 and 14,
// the indexes where i % 3 is 2.
std::optional<std::string> normalAddress(std::string_view address) {
    if (address.size() != 17) return std::nullopt;
    std::string upper(address);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        // isxdigit() and toupper() are undefined for negative values, which a plain char may have.
        const unsigned char c = static_cast<unsigned char>(upper[i]);
        if (i % 3 == 2) {
            if (c != ':') return std::nullopt;
        } else {
            if (!std::isxdigit(c)) return std::nullopt;
            upper[i] = char(std::toupper(c));
        }
    }
    return upper;
}

// The address is normalised first, so "aa:bb:cc:dd:ee:01" and its upper-case form give the same
// identifier.
std::optional<Uuid> peripheralIdentifier(std::string_view address) {
    auto upper = normalAddress(address);
    if (!upper) return std::nullopt;
    static const QUuid ns{QAnyStringView(identifierNamespace)};
    const QByteArray id = QUuid::createUuidV5(ns, QByteArray::fromStdString(*upper)).toRfc4122();
    Uuid u;
    std::copy(id.begin(), id.end(), u.bytes.begin());
    return u;
}

std::optional<int> rssiValue(Value value) {
    auto in = content(value, DBUS_TYPE_INT16);
    if (!in) return std::nullopt;
    // libdbus writes the exact wire type through the pointer, so the variable must be a 16-bit
    // integer; it is widened afterwards with its sign.
    dbus_int16_t rssi = 0;
    dbus_message_iter_get_basic(&*in, &rssi);
    return int(rssi);
}

std::optional<bool> boolValue(Value value) {
    auto in = content(value, DBUS_TYPE_BOOLEAN);
    if (!in) return std::nullopt;
    // A D-Bus boolean is written as 32 bits, too wide for a C++ bool.
    dbus_bool_t flag = false;
    dbus_message_iter_get_basic(&*in, &flag);
    return flag != 0;
}

std::optional<std::string> stringValue(Value value) {
    auto in = content(value, DBUS_TYPE_STRING);
    if (!in) return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&*in, &text);
    return std::string(text ? text : "");
}

// Gives nothing for an empty dictionary or one without a usable record. An entry whose variant
// holds no byte array is skipped and the others still count.
std::optional<Bytes> manufacturerData(Value value) {
    auto in = content(value, DBUS_TYPE_ARRAY);
    if (!in || dbus_message_iter_get_element_type(&*in) != DBUS_TYPE_DICT_ENTRY) return std::nullopt;
    std::optional<Bytes> chosen;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&*in, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        // Every entry has the array's type: the first that is no {qv} means the whole is another type.
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_UINT16) return std::nullopt;
        dbus_uint16_t company = 0;
        dbus_message_iter_get_basic(&entry, &company);
        dbus_message_iter_next(&entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) return std::nullopt;
        auto data = content(entry, DBUS_TYPE_ARRAY);
        if (!data || dbus_message_iter_get_element_type(&*data) != DBUS_TYPE_BYTE) continue;
        // The first record, or the last of Apple's.
        if (chosen && company != appleCompany) continue;
        DBusMessageIter bytes;
        dbus_message_iter_recurse(&*data, &bytes);
        const std::uint8_t* start = nullptr;
        int length = 0;
        dbus_message_iter_get_fixed_array(&bytes, &start, &length);
        // Low byte first: company 0x0102 gives 02 01, followed by the data.
        Bytes record{std::uint8_t(company & 0xFF), std::uint8_t(company >> 8)};
        // With an empty array `start` may stay null, and the record is then just the two company
        // bytes.
        if (start) record.insert(record.end(), start, start + length);
        chosen = std::move(record);
    }
    return chosen;
}

// Uses the last part of the path: "/org/bluez/hci12" gives "hci12" and then 12. A bare "hci" is
// too short.
std::optional<int> adapterIndex(const QString& adapterPath) {
    const QString name = adapterPath.section(QLatin1Char('/'), -1);
    if (!name.startsWith(QLatin1String("hci")) || name.size() < 4) return std::nullopt;
    bool ok = false;
    const int index = name.mid(3).toInt(&ok);
    // toInt() alone would accept a sign, as in "hci+3", so the first character must be a digit.
    if (!ok || index < 0 || !name.mid(3).front().isDigit()) return std::nullopt;
    return index;
}

} // namespace varnel::bluez
