/*
 * Fills a mock system bus with a Bluetooth adapter, a phone and a login session, and writes
 * settings that already track that phone. The constructor does the bus work in order and keeps the
 * phone's object path, which later advertisements use by default. Storing settings is independent
 * of the bus and needs no instance.
 */
#include "support/DeskPhone.h"

#include <unistd.h>

#include "linux/BluezValues.h"
#include "linux/FilePreferences.h"
#include "model/RecordsJson.h"
#include "model/SettingsStore.h"

namespace varnel::test {
namespace {

const QString bluezName = QStringLiteral("org.bluez");
const QString login1 = QStringLiteral("org.freedesktop.login1");

} // namespace

DeskPhone::DeskPhone(MockBus& system) : system_(system) {
    // Returning here leaves path_ empty, which is how ok() reports failure.
    if (!system.ok() || !system.start(bluezName, QStringLiteral("bluez.py")) ||
        !system.start(login1, QStringLiteral("logind")))
        return;
    bluez(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")});
    const QString phone =
        bluez(QStringLiteral("AddLEDevice"),
              {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("Work iPhone")})
            .arguments()
            .value(0)
            .toString();
    const QDBusMessage session = system.mock(
        login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("AddSession"),
        {QStringLiteral("c1"), QStringLiteral("seat0"), quint32(::getuid()), QStringLiteral("user"), true});
    // The path is kept only once the session call has been answered, so ok() covers the session as
    // well as the phone.
    if (session.type() == QDBusMessage::ReplyMessage) path_ = phone;
}

QDBusMessage DeskPhone::bluez(const QString& method, const QVariantList& args) {
    return system_.mock(bluezName, QStringLiteral("/"), method, args, QStringLiteral("org.bluez.Mock"));
}

QString DeskPhone::addDevice(const QString& address, const QString& name) {
    return bluez(QStringLiteral("AddLEDevice"), {QStringLiteral("hci0"), address, name})
        .arguments()
        .value(0)
        .toString();
}

void DeskPhone::advertise(const QString& path, short rssi) {
    // The explicit short and ushort variants go out as D-Bus int16 and uint16; plain integers
    // would be sent as int32.
    bluez(QStringLiteral("Advertise"),
          {path, QVariant::fromValue(rssi), QVariant::fromValue(ushort(0x004C)), QByteArray("\x10\x05", 2)});
}

bool DeskPhone::storeWatched(const std::filesystem::path& configHome, int threshold, int delay, bool warn,
                             const std::vector<Watched>& others) {
    Settings settings;
    // This identifier is written out, not computed, so it must change together with the phone's
    // address in the constructor.
    settings.devices = {TrackedDevice{*Uuid::parse("23F9AC43-4B3A-5E09-A77C-D30F73D3E60F"), "Work iPhone",
                                      DeviceKind::phone}};
    for (const Watched& other : others) {
        const std::optional<Uuid> id = bluez::peripheralIdentifier(other.address);
        // One address without an identifier abandons the whole call before anything is written.
        if (!id) return false;
        settings.devices.push_back(TrackedDevice{*id, other.name, DeviceKind::phone});
    }
    LockMode desk;
    desk.name = "Desk";
    desk.threshold = threshold;
    desk.delay = delay;
    desk.builtIn = true;
    settings.modes = {desk};
    settings.selectedMode = desk.id;
    settings.locationsVersion = 2;
    // Without warn, the default from Settings stays in place.
    if (warn) settings.warnBeforeLock = true;
    return linux_platform::FilePreferences(configHome)
        .write(appDomain, Settings::key, encodeSettings(settings))
        .ok();
}

} // namespace varnel::test
