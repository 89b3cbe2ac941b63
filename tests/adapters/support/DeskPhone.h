// The world the program tests run in: a BlueZ stand-in with one adapter and the user's phone, a logind
// stand-in with the user's session "c1", and settings in which a previous run watched that phone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "support/MockBus.h"

namespace varnel::test {

class DeskPhone {
  public:
    // Starts both stand-ins on `system`; ok() tells whether they came up with the phone in them.
    explicit DeskPhone(MockBus& system);

    bool ok() const { return !path_.isEmpty(); }
    // The phone's object path in the BlueZ stand-in.
    const QString& path() const { return path_; }
    // One advertisement of the phone, heard at `rssi`.
    void advertise(short rssi) { advertise(path_, rssi); }
    // Another of the user's Apple devices in the BlueZ stand-in: its object path, empty when refused.
    QString addDevice(const QString& address, const QString& name);
    // One advertisement of the device at `path`.
    void advertise(const QString& path, short rssi);

    // A device the stored settings watch besides the phone.
    struct Watched {
        std::string address, name;
    };

    // Stores settings under `configHome` that watch the phone (its identifier derives from its address) at
    // one location, "Desk", of `threshold` dBm and `delay` seconds, with the heads-up before a lock when
    // `warn`, and `others` too. False when they could not be written.
    static bool storeWatched(const std::filesystem::path& configHome, int threshold, int delay,
                             bool warn = false, const std::vector<Watched>& others = {});

  private:
    QDBusMessage bluez(const QString& method, const QVariantList& args);

    MockBus& system_;
    QString path_;
};

} // namespace varnel::test
