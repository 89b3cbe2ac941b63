#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "engine/Central.h"

namespace varnel::bluez {

class BluezCentral;

// A device as the central hands it to the engine. It stays the same object for the same identifier for
// as long as it is held, also while BlueZ forgets the device and finds it again. The central lets go of
// one nobody holds once BlueZ has forgotten its device.
class BluezPeripheral final : public Peripheral, public std::enable_shared_from_this<BluezPeripheral> {
  public:
    BluezPeripheral(BluezCentral& central, Uuid id) : central_(&central), id_(id) {}

    Uuid identifier() const override { return id_; }
    std::optional<std::string> name() const override { return name_; }
    PeripheralState state() const override;
    void setDelegate(PeripheralDelegate* delegate) override { delegate_ = delegate; }
    void readRSSI() override;
    void discoverServices(const std::vector<std::string>& uuids) override;
    void discoverCharacteristics(const std::vector<std::string>& uuids, const GattService& service) override;
    void readValue(const GattCharacteristic& characteristic) override;
    std::optional<std::vector<GattService>> services() const override { return services_; }

  private:
    friend class BluezCentral;

    BluezCentral* central_; // null once the central is gone
    Uuid id_;
    PeripheralDelegate* delegate_ = nullptr;
    QString path_; // BlueZ's device object; empty while BlueZ does not know the device
    std::string address_;
    std::optional<std::string> name_;

    // The link. `connectPending_` covers an attempt that waits for BlueZ to know the device again.
    bool connected_ = false;
    bool connectPending_ = false;
    bool connectSent_ = false;
    bool disconnectPending_ = false;
    // didConnect was reported or an attempt was cancelled: a didDisconnect is due when the link ends.
    bool owesDisconnect_ = false;
    // Changes with every change of the link; answers that belong to an older link are dropped.
    std::uint64_t link_ = 0;

    // A link, an attempt or a disconnection report still to come: the central keeps the peripheral for it.
    bool busy() const { return state() != PeripheralState::disconnected || owesDisconnect_; }

    std::vector<std::vector<std::string>> serviceRequests_; // waiting for BlueZ to resolve the services
    std::optional<std::vector<GattService>> services_;
};

} // namespace varnel::bluez
