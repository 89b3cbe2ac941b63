#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "engine/Central.h"
#include "linux/BluezObjects.h"
#include "linux/BluezPeripheral.h"
#include "linux/DirectBus.h"
#include "linux/RssiReader.h"

namespace varnel::bluez {

// The central role over BlueZ's D-Bus API. It keeps a copy of BlueZ's objects, uses the first powered
// adapter (else the first one), and reports to the delegate from the main loop, never from inside a call
// the engine makes. Link RSSI comes from the controller through the RSSI reader.
//
// BlueZ's objects, and the signals that keep them, are read on a connection of our own (`objects`) in
// the order BlueZ sent them; calls go over `bus`.
//
// State: no service when BlueZ is not on the bus, no adapter when BlueZ has none.
class BluezCentral final : public QObject, public Central {
  public:
    using Log = std::function<void(std::string_view)>;

    BluezCentral(QDBusConnection bus, std::unique_ptr<linux_platform::DirectBus> objects,
                 CentralDelegate& delegate, std::unique_ptr<RssiReader> rssi, Log log);
    ~BluezCentral() override;

    CentralState state() const override;
    void scan() override;
    void stopScan() override;
    bool isScanning() const override { return scanning_; }
    std::vector<PeripheralRef> retrievePeripherals(const std::vector<Uuid>& identifiers) override;
    void connect(const PeripheralRef& p) override;
    void cancelConnection(const PeripheralRef& p) override;

    // The adapter object in use; empty when there is none.
    const QString& adapterPath() const { return adapter_; }
    // Peripherals kept: those of devices BlueZ knows now and those still in use.
    std::size_t peripheralCount() const { return peripherals_.size(); }

  private:
    friend class BluezPeripheral;
    using Ref = std::shared_ptr<BluezPeripheral>;

    // BlueZ, its adapters, the state and advertisements (BluezCentral.cpp).
    void loadObjects();
    void vanished();
    void onSignal(DBusMessage* signal);
    void ownerChanged(DBusMessage* signal);
    void onAdded(DBusMessage* signal);
    void onChanged(DBusMessage* signal);
    void refresh();
    void chooseAdapter();
    void attachDevices();
    void deviceGone(BluezPeripheral& p);
    static bool kept(const Ref& p);
    void reportState();
    void report(const QString& devicePath);
    Ref peripheral(const Uuid& id);
    Ref peripheralAt(const QString& devicePath) const;
    Ref own(const PeripheralRef& p) const;
    QDBusMessage call(const QString& path, const QString& interface, const QString& method) const;
    // Runs `work` from the event loop, after the call that asked for it has returned.
    void post(std::function<void()> work);
    void runPosted();

    // Links (BluezLinks.cpp).
    void sendConnect(BluezPeripheral& p);
    void connectedChanged(BluezPeripheral& p, bool connected);
    void linkUp(BluezPeripheral& p);
    void linkDown(BluezPeripheral& p);
    void dropLink(BluezPeripheral& p);

    // GATT and link RSSI (BluezGatt.cpp).
    void readRSSI(BluezPeripheral& p);
    void discoverServices(BluezPeripheral& p, const std::vector<std::string>& uuids);
    void discoverCharacteristics(BluezPeripheral& p, const std::vector<std::string>& uuids,
                                 const GattService& service);
    void readValue(BluezPeripheral& p, const GattCharacteristic& characteristic);
    void servicesResolved(BluezPeripheral& p);
    void deliverServices(BluezPeripheral& p, const std::vector<std::string>& uuids);
    void fail(BluezPeripheral& p,
              std::function<void(PeripheralDelegate&, const PeripheralRef&, const MaybeError&)> deliver,
              const std::string& why);

    QDBusConnection bus_;
    CentralDelegate& delegate_;
    std::unique_ptr<RssiReader> rssi_;
    Log log_;
    std::unique_ptr<linux_platform::DirectBus> objects_;
    std::string owner_; // BlueZ's unique name on the bus; signals from anyone else are dropped

    ObjectTree tree_;
    bool present_ = false;    // BlueZ answered with its objects
    std::uint64_t loads_ = 0; // answers to an older load are dropped
    std::optional<CentralState> reported_;
    QString adapter_;
    bool usable_ = false; // the adapter was powered at the last refresh
    bool scanning_ = false;
    bool startInFlight_ = false;
    std::uint64_t scans_ = 0;         // answers for an older scan request are dropped
    std::map<Uuid, Ref> peripherals_; // what `kept` allows: devices BlueZ knows, and peripherals in use
    std::map<QString, Uuid> byPath_;
    bool rssiUnavailableLogged_ = false;
    std::vector<std::function<void()>> posted_; // run as the loop turns, before it waits
};

} // namespace varnel::bluez
