#pragma once

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "engine/Central.h"
#include "sim/SimWorld.h"

namespace varnel::sim {

// One declared device of the simulated world.
struct PeripheralSetup {
    Uuid id;
    std::optional<std::string> name;
    bool apple = false;
    double rssi = -60;
    double every = 0.5;
    double noise = 0;
    std::optional<std::string> model;
    double connectDelay = 0.1;
    // Whether the computer has paired with it; nothing: the stack does not say.
    std::optional<bool> paired;
};

// Someone's body passing between a device and the computer: every so often the device's true signal drops
// by `db` for a while. Lengths and the waits between blocks are drawn uniformly within their bounds.
struct BodyBlocks {
    double db = 15;
    double shortest = 2, longest = 6;
    double minGap = 60, maxGap = 180;
};

class SimPeripheral;

// The simulated radio and the central that listens to it. Every answer is delivered on the virtual
// queue and its outcome is decided at delivery.
class SimRadio final : public Central {
  public:
    SimRadio(SimWorld& world, unsigned seed) : world_(world), noise_(seed) {}

    // The world: devices, their signal and range, the adapter's power.
    void declare(PeripheralSetup setup);
    bool declared(const Uuid& id) const { return peripherals_.count(id) != 0; }
    // The device's signal now before noise, body blocks included.
    std::optional<double> signalOf(const Uuid& id) const;
    void setSignal(const Uuid& id, double dbm);
    void walk(const Uuid& id, double dbm, double seconds);
    void setNoise(const Uuid& id, double db);
    // Body blocks from now on, the first after a drawn wait; nothing stops them.
    void setBlocks(const Uuid& id, std::optional<BodyBlocks> blocks);
    void setName(const Uuid& id, const std::string& name);
    void setInRange(const Uuid& id, bool in);
    // From now on reads of the signal over the device's link fail for this reason (nothing: they work).
    void failReads(const Uuid& id, std::optional<std::string> reason);
    void setPowered(bool on);
    void seed(unsigned seed) {
        noise_.seed(seed);
        gauss_.reset();
    }

    // Attaches the engine: from now on the central reports to it, beginning with its state.
    void attach(CentralDelegate& delegate);

    CentralState state() const override {
        return powered_ ? CentralState::poweredOn : CentralState::poweredOff;
    }
    void scan() override { scanning_ = powered_; }
    void stopScan() override { scanning_ = false; }
    bool isScanning() const override { return scanning_; }
    std::vector<PeripheralRef> retrievePeripherals(const std::vector<Uuid>& identifiers) override;
    void connect(const PeripheralRef& p) override;
    void cancelConnection(const PeripheralRef& p) override;

  private:
    friend class SimPeripheral;
    double openSignal(const SimPeripheral& p) const;
    double trueSignal(const SimPeripheral& p) const;
    int reading(const SimPeripheral& p);
    void advertise(const std::shared_ptr<SimPeripheral>& p, SimWorld::Micros first);
    void nextBlock(const std::shared_ptr<SimPeripheral>& p, std::uint64_t run);
    void reportState();
    std::shared_ptr<SimPeripheral> find(const Uuid& id) const;

    SimWorld& world_;
    std::mt19937 noise_;
    // Standard normal values, drawn in pairs from `noise_`.
    std::normal_distribution<double> gauss_;
    std::map<Uuid, std::shared_ptr<SimPeripheral>> peripherals_;
    CentralDelegate* delegate_ = nullptr;
    bool powered_ = true;
    bool scanning_ = false;
};

} // namespace varnel::sim
