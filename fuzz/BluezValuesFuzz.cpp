// The advertisement values BlueZ sends: Name, RSSI and ManufacturerData (and the other device properties
// we keep), in whatever D-Bus type they come. The fuzz bytes build one PropertiesChanged signal of
// org.bluez.Device1 with one property: the first byte picks the property, the next the value's type
// (every basic type, byte arrays, dictionaries of several signatures, structures, nested variants), the
// rest is its payload. The signal is marshalled and read back by libdbus's own loader, which checks it
// as it checks what comes off the socket, so it arrives exactly as the adapter receives it; then each
// reader in BluezValues takes or refuses the value, and the object tree applies the whole change.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QString>

#include <dbus/dbus.h>

#include "linux/BluezObjects.h"
#include "linux/BluezValues.h"

namespace {

using namespace varnel;

// Reads the fuzz bytes front to back; past the end everything is zero.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T> T number() {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = (v << 8) | byte();
        T out;
        std::memcpy(&out, &v, sizeof out); // the low bytes on this little-endian machine
        return out;
    }
    // Text that D-Bus can carry: valid UTF-8 without NUL.
    std::string text() {
        const std::size_t n = std::min<std::size_t>(byte() % 65, size_ - std::min(at_, size_));
        std::string out =
            QString::fromUtf8(reinterpret_cast<const char*>(data_ + at_), qsizetype(n)).toStdString();
        at_ += n;
        out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const char* const basicTypes[] = {"y", "b", "n", "q", "i", "u", "x", "t", "d", "s", "o", "g"};

// One complete type, as its signature. Compound types nest at most a few levels.
std::string type(Reader& in, int depth) {
    const int kind = in.byte() % (depth < 5 ? 20 : 12);
    if (kind < 12) return basicTypes[kind];
    switch (kind) {
    case 12:
        return "v";
    case 13:
        return "ay";
    case 14:
        return "a{qv}"; // what BlueZ sends for ManufacturerData
    case 15:
        return "a{sv}";
    case 16:
        return "a" + type(in, depth + 1);
    case 17:
        return std::string("a{") + basicTypes[in.byte() % 12] + type(in, depth + 1) + "}";
    case 18:
        return "(" + type(in, depth + 1) + type(in, depth + 1) + ")";
    default:
        return "(qv)";
    }
}

template <typename T> void append(DBusMessageIter* out, int dbusType, T value) {
    dbus_message_iter_append_basic(out, dbusType, &value);
}

// A value of the type `sig` is at, from the fuzz bytes.
void write(DBusMessageIter* out, DBusSignatureIter* sig, Reader& in, int depth) {
    const int t = dbus_signature_iter_get_current_type(sig);
    switch (t) {
    case DBUS_TYPE_BYTE:
        return append(out, t, in.number<std::uint8_t>());
    case DBUS_TYPE_BOOLEAN:
        return append(out, t, dbus_bool_t(in.byte() & 1));
    case DBUS_TYPE_INT16:
        return append(out, t, in.number<dbus_int16_t>());
    case DBUS_TYPE_UINT16:
        return append(out, t, in.number<dbus_uint16_t>());
    case DBUS_TYPE_INT32:
        return append(out, t, in.number<dbus_int32_t>());
    case DBUS_TYPE_UINT32:
        return append(out, t, in.number<dbus_uint32_t>());
    case DBUS_TYPE_INT64:
        return append(out, t, in.number<dbus_int64_t>());
    case DBUS_TYPE_UINT64:
        return append(out, t, in.number<dbus_uint64_t>());
    case DBUS_TYPE_DOUBLE:
        return append(out, t, double(in.number<std::int64_t>()) / 65536.0);
    case DBUS_TYPE_STRING: {
        const std::string text = in.text();
        return append(out, t, text.c_str());
    }
    case DBUS_TYPE_OBJECT_PATH: {
        // Only well-formed paths and signatures can be sent: build them from the bytes' choices.
        std::string path = "/org/bluez";
        for (int n = in.byte() % 3; n > 0; --n)
            path += "/hci" + std::to_string(in.byte());
        return append(out, t, path.c_str());
    }
    case DBUS_TYPE_SIGNATURE: {
        static const char* const signatures[] = {"", "n", "a{qv}", "ay", "s", "(qv)"};
        return append(out, t, signatures[in.byte() % 6]);
    }
    case DBUS_TYPE_VARIANT: {
        const std::string inner = type(in, depth + 1);
        DBusSignatureIter innerSig;
        dbus_signature_iter_init(&innerSig, inner.c_str());
        DBusMessageIter sub;
        dbus_message_iter_open_container(out, t, inner.c_str(), &sub);
        write(&sub, &innerSig, in, depth + 1);
        dbus_message_iter_close_container(out, &sub);
        return;
    }
    case DBUS_TYPE_ARRAY: {
        DBusSignatureIter element;
        dbus_signature_iter_recurse(sig, &element);
        char* elementSig = dbus_signature_iter_get_signature(&element);
        DBusMessageIter sub;
        dbus_message_iter_open_container(out, t, elementSig, &sub);
        const bool bytes = dbus_signature_iter_get_current_type(&element) == DBUS_TYPE_BYTE;
        for (int n = in.byte() % (bytes ? 33 : 4); n > 0; --n) {
            DBusSignatureIter each = element;
            write(&sub, &each, in, depth + 1);
        }
        dbus_message_iter_close_container(out, &sub);
        dbus_free(elementSig);
        return;
    }
    default: { // a structure or a dictionary entry
        DBusSignatureIter member;
        dbus_signature_iter_recurse(sig, &member);
        DBusMessageIter sub;
        dbus_message_iter_open_container(out, t, nullptr, &sub);
        do
            write(&sub, &member, in, depth + 1);
        while (dbus_signature_iter_next(&member));
        dbus_message_iter_close_container(out, &sub);
        return;
    }
    }
}

const char* const devicePath = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";
const char* const properties[] = {"RSSI",    "Name",      "ManufacturerData",
                                  "Address", "Connected", "ServicesResolved"};

// The signal as the adapter would receive it: built, marshalled, and loaded back.
DBusMessage* signal(Reader& in, const char* property) {
    DBusMessage* built = dbus_message_new_signal(devicePath, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged");
    dbus_message_set_sender(built, ":1.7");
    dbus_message_set_serial(built, 1);
    DBusMessageIter args, changed, entry, none;
    dbus_message_iter_init_append(built, &args);
    const char* interface = "org.bluez.Device1";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &changed);
    dbus_message_iter_open_container(&changed, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &property);
    DBusSignatureIter variant;
    dbus_signature_iter_init(&variant, "v");
    write(&entry, &variant, in, 0);
    dbus_message_iter_close_container(&changed, &entry);
    dbus_message_iter_close_container(&args, &changed);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &none);
    dbus_message_iter_close_container(&args, &none);

    char* wire = nullptr;
    int length = 0;
    if (!dbus_message_marshal(built, &wire, &length)) std::abort();
    dbus_message_unref(built);
    DBusError error = DBUS_ERROR_INIT;
    DBusMessage* received = dbus_message_demarshal(wire, length, &error);
    dbus_free(wire);
    dbus_error_free(&error);
    return received;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const char* property = properties[in.byte() % 6];
    DBusMessage* received = signal(in, property);
    if (!received) return 0; // too large or too deep to send: BlueZ could not send it either

    // The value: the variant in the dictionary's one entry.
    DBusMessageIter at, dictionary, entry;
    dbus_message_iter_init(received, &at);
    dbus_message_iter_next(&at);
    dbus_message_iter_recurse(&at, &dictionary);
    dbus_message_iter_recurse(&dictionary, &entry);
    dbus_message_iter_next(&entry);
    DBusMessageIter inside;
    dbus_message_iter_recurse(&entry, &inside);
    const int held = dbus_message_iter_get_arg_type(&inside);

    const auto rssi = bluez::rssiValue(entry);
    const auto name = bluez::stringValue(entry);
    const auto manufacturer = bluez::manufacturerData(entry);
    const auto flag = bluez::boolValue(entry);
    // Each reader takes only its own type.
    if ((rssi && held != DBUS_TYPE_INT16) || (name && held != DBUS_TYPE_STRING) ||
        (flag && held != DBUS_TYPE_BOOLEAN) ||
        (manufacturer && (held != DBUS_TYPE_ARRAY || manufacturer->size() < 2)))
        std::abort();

    // The tree takes the property when its reader does, and refuses it otherwise.
    bluez::ObjectTree tree;
    tree.devices[QString::fromLatin1(devicePath)] = {};
    const auto change = tree.change(received);
    if (!change || change->names.size() + change->refused.size() != 1) std::abort();
    const bluez::DeviceObject& device = tree.devices.begin()->second;
    const std::string_view taken = change->names.empty() ? std::string_view() : *change->names.begin();
    if (std::string_view(property) == "RSSI" && (taken == "RSSI") != bool(rssi)) std::abort();
    if (std::string_view(property) == "RSSI" && device.rssi != rssi) std::abort();
    if (std::string_view(property) == "Name" && device.name != name) std::abort();
    if (std::string_view(property) == "ManufacturerData" && device.manufacturerData != manufacturer)
        std::abort();
    dbus_message_unref(received);
    return 0;
}
