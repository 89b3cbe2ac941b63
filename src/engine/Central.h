#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Uuid.h"

namespace varnel {

using Bytes = std::vector<std::uint8_t>;

// The central role of Bluetooth LE, as the engine uses it. Calls and callbacks all happen on the main loop.

enum class PeripheralState { disconnected = 0, connecting = 1, connected = 2, disconnecting = 3 };

// What the adapter reports of Bluetooth: only `poweredOn` is usable. The log shows the number.
enum class CentralState { noService = 0, noAdapter = 2, poweredOff = 4, poweredOn = 5 };

struct BluetoothError {
    std::string description;
};
using MaybeError = std::optional<BluetoothError>;

// GATT UUIDs are compared in their full lower-case 128-bit form; short forms ("180A") are expanded.
std::string gattUuid(const std::string& text);

// The longest name a Bluetooth device can have, in bytes.
inline constexpr std::size_t longestDeviceName = 248;
// A name as a device reported it, cut to `longestDeviceName` bytes without splitting a UTF-8 character.
// Names come from anyone in radio range: none is stored or logged at more than that length.
std::string deviceName(std::string_view reported);

struct GattCharacteristic {
    std::string uuid;
    std::optional<Bytes> value;
    std::string handle; // the adapter's own reference
};

struct GattService {
    std::string uuid;
    std::optional<std::vector<GattCharacteristic>> characteristics;
    std::string handle;
};

struct Advertisement {
    std::optional<std::string> localName;
    std::optional<Bytes> manufacturerData; // company identifier first, little-endian
    // Whether the system has paired with the device, where the stack tells it.
    std::optional<bool> paired = std::nullopt;
};

class Peripheral;
using PeripheralRef = std::shared_ptr<Peripheral>;

class PeripheralDelegate {
  public:
    virtual ~PeripheralDelegate() = default;
    virtual void didDiscoverServices(const PeripheralRef& p, const MaybeError& error) = 0;
    virtual void didDiscoverCharacteristics(const PeripheralRef& p, const GattService& service,
                                            const MaybeError& error) = 0;
    virtual void didUpdateValue(const PeripheralRef& p, const GattCharacteristic& characteristic,
                                const MaybeError& error) = 0;
    virtual void didReadRSSI(const PeripheralRef& p, int rssi, const MaybeError& error) = 0;
};

class Peripheral {
  public:
    virtual ~Peripheral() = default;
    virtual Uuid identifier() const = 0;
    virtual std::optional<std::string> name() const = 0;
    virtual PeripheralState state() const = 0;
    virtual void setDelegate(PeripheralDelegate* delegate) = 0;
    virtual void readRSSI() = 0;
    virtual void discoverServices(const std::vector<std::string>& uuids) = 0;
    virtual void discoverCharacteristics(const std::vector<std::string>& uuids,
                                         const GattService& service) = 0;
    virtual void readValue(const GattCharacteristic& characteristic) = 0;
    virtual std::optional<std::vector<GattService>> services() const = 0;
};

class Central;

class CentralDelegate {
  public:
    virtual ~CentralDelegate() = default;
    virtual void centralDidUpdateState(Central& central) = 0;
    virtual void didDiscover(Central& central, const PeripheralRef& p, const Advertisement& ad, int rssi) = 0;
    virtual void didConnect(Central& central, const PeripheralRef& p) = 0;
    virtual void didDisconnect(Central& central, const PeripheralRef& p, const MaybeError& error) = 0;
    virtual void didFailToConnect(Central& central, const PeripheralRef& p, const MaybeError& error) = 0;
};

class Central {
  public:
    virtual ~Central() = default;
    virtual CentralState state() const = 0;
    // No service filter; every advertisement is reported, duplicates included.
    virtual void scan() = 0;
    virtual void stopScan() = 0;
    virtual bool isScanning() const = 0;
    virtual std::vector<PeripheralRef> retrievePeripherals(const std::vector<Uuid>& identifiers) = 0;
    virtual void connect(const PeripheralRef& p) = 0;
    virtual void cancelConnection(const PeripheralRef& p) = 0;
};

} // namespace varnel
