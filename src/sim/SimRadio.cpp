/*
 * Simulates a Bluetooth central and its peripherals in virtual time. Script-side calls change a
 * peripheral's signal, range or power, and callbacks queued on the world turn that state into
 * advertisements, connections and answers for the delegates. A callback looks at the state when it
 * runs, so changes made while it waits take effect. Counters on each peripheral tell a callback
 * whether its link or blocking setting is still the current one. Noise and blocking draw from one
 * random generator, so the order of events affects the readings.
 */
#include "sim/SimRadio.h"

#include <cmath>

namespace varnel::sim {

using Micros = SimWorld::Micros;

// Must be owned by a shared_ptr, as declare makes it, because answer calls shared_from_this.
// SimRadio works on its fields directly; the engine sees the Peripheral interface.
class SimPeripheral final : public Peripheral, public std::enable_shared_from_this<SimPeripheral> {
  public:
    // The parameter hides the member and is moved from, so everything after that reads
    // this->setup. Equal walk ends mean the signal stands still at setup.rssi.
    SimPeripheral(SimRadio& radio, PeripheralSetup setup, Micros now)
        : radio(radio), setup(std::move(setup)), signalFrom(this->setup.rssi), signalTo(this->setup.rssi),
          walkStart(now), walkEnd(now) {
        advert.localName = this->setup.name;
        if (this->setup.apple) advert.manufacturerData = Bytes{0x4C, 0x00, 0x10, 0x05};
        advert.paired = this->setup.paired;
    }

    Uuid identifier() const override { return setup.id; }
    std::optional<std::string> name() const override { return setup.name; }
    PeripheralState state() const override { return linkState; }
    void setDelegate(PeripheralDelegate* d) override { delegate = d; }
    std::optional<std::vector<GattService>> services() const override { return gattServices; }

    void readRSSI() override {
        answer([](SimPeripheral& self, const PeripheralRef& me, MaybeError error) {
            // A broken link's error takes precedence over the scripted one. The 0 passed with an
            // error is only a filler, not a reading.
            if (!error && self.readFailure) error = BluetoothError{*self.readFailure};
            self.delegate->didReadRSSI(me, error ? 0 : self.radio.reading(self), error);
        });
    }

    void discoverServices(const std::vector<std::string>&) override {
        answer([](SimPeripheral& self, const PeripheralRef& me, const MaybeError& error) {
            if (!error) {
                // Starts a fresh list, dropping characteristics found earlier. A device without a
                // model ends up with an empty list, which differs from the nullopt of a device not
                // yet discovered.
                self.gattServices.emplace();
                if (self.setup.model)
                    self.gattServices->push_back(GattService{gattUuid("180A"), std::nullopt, "180A"});
            }
            self.delegate->didDiscoverServices(me, error);
        });
    }

    void discoverCharacteristics(const std::vector<std::string>&, const GattService& service) override {
        answer([service](SimPeripheral& self, const PeripheralRef& me, const MaybeError& error) {
            GattService updated = service;
            if (!error) {
                updated.characteristics = std::vector<GattCharacteristic>{
                    GattCharacteristic{gattUuid("2A24"), std::nullopt, "2A24"}};
                // The delegate gets a copy, so the result is also written back to the stored
                // service with the same handle; otherwise services() would not show it.
                if (self.gattServices)
                    for (auto& s : *self.gattServices)
                        if (s.handle == service.handle) s = updated;
            }
            self.delegate->didDiscoverCharacteristics(me, updated, error);
        });
    }

    void readValue(const GattCharacteristic& characteristic) override {
        answer([characteristic](SimPeripheral& self, const PeripheralRef& me, const MaybeError& error) {
            GattCharacteristic read = characteristic;
            // Without a model the characteristic goes back as it was passed in, with no error.
            if (!error && self.setup.model)
                read.value = Bytes(self.setup.model->begin(), self.setup.model->end());
            self.delegate->didUpdateValue(me, read, error);
        });
    }

    // Every request over the link answers 0.05 s later; it fails when the link is gone or the device is
    // out of range by then.
    template <typename Deliver> void answer(Deliver deliver) {
        auto self = shared_from_this();
        // Remembers the link the request was made on. If the link drops and is made again before
        // the answer, the state is connected once more, but the number differs and the request
        // still fails.
        std::uint64_t link = generation;
        radio.world_.after(0.05, [self, link, deliver] {
            if (!self->delegate) return;
            MaybeError error;
            if (self->linkState != PeripheralState::connected || self->generation != link)
                error = BluetoothError{"The device is not connected."};
            else if (!self->inRange)
                error = BluetoothError{"The device is out of range."};
            deliver(*self, self, error);
        });
    }

    SimRadio& radio;
    PeripheralSetup setup;
    double signalFrom, signalTo;
    Micros walkStart, walkEnd;
    // What every advertisement carries.
    Advertisement advert;
    std::optional<BodyBlocks> blocks;
    // May be true only while blocks holds a value, since trueSignal then reads blocks->db.
    bool blocked = false;
    // Bumped whenever the blocks are set again, so the pending block of an older setting is dropped.
    std::uint64_t blockRun = 0;
    bool inRange = true;
    // Reads of the signal over the link fail with this, while the link stays up.
    std::optional<std::string> readFailure;
    // Declared again: this one no longer advertises or blocks.
    bool retired = false;
    PeripheralState linkState = PeripheralState::disconnected;
    PeripheralDelegate* delegate = nullptr;
    // Bumped on every change of the link, so answers for an older link are recognised.
    std::uint64_t generation = 0;
    std::optional<std::vector<GattService>> gattServices;
};

std::shared_ptr<SimPeripheral> SimRadio::find(const Uuid& id) const {
    auto it = peripherals_.find(id);
    return it == peripherals_.end() ? nullptr : it->second;
}

void SimRadio::declare(PeripheralSetup setup) {
    if (setup.name) setup.name = deviceName(*setup.name);
    auto p = std::make_shared<SimPeripheral>(*this, setup, world_.nowMicros());
    // References the engine already holds still point to the old object, while lookups by
    // identifier now find the new one.
    if (auto old = find(setup.id)) old->retired = true;
    peripherals_[setup.id] = p;
    // The first advertisement comes half an interval in: every 2 s means 1, 3, 5 s from now. Zero
    // or less means the device never advertises.
    if (setup.every > 0) advertise(p, world_.nowMicros() + SimWorld::toMicros(setup.every / 2));
}

void SimRadio::advertise(const std::shared_ptr<SimPeripheral>& p, Micros first) {
    const Micros every = SimWorld::toMicros(p->setup.every);
    world_.repeat(first,
                  [this, p, ref = PeripheralRef(p), when = first, every]() mutable -> std::optional<Micros> {
                      if (p->retired) return std::nullopt;
                      // When a condition fails, only this advertisement is skipped; the schedule
                      // keeps running and picks up again later.
                      if (powered_ && scanning_ && p->inRange && delegate_) {
                          delegate_->didDiscover(*this, ref, p->advert, reading(*p));
                      }
                      // Adds to the planned time, not to the current one, so the intervals cannot
                      // drift.
                      return when += every;
                  });
}

// Where the device is: its signal with nothing in the way.
double SimRadio::openSignal(const SimPeripheral& p) const {
    Micros t = world_.nowMicros();
    // Tested first so that a walk of zero length never reaches the division below. Four seconds
    // into a ten-second walk from -50 to -80, the fraction is 0.4 and the signal -62.
    if (t >= p.walkEnd) return p.signalTo;
    if (t <= p.walkStart) return p.signalFrom;
    double fraction = double(t - p.walkStart) / double(p.walkEnd - p.walkStart);
    return p.signalFrom + (p.signalTo - p.signalFrom) * fraction;
}

double SimRadio::trueSignal(const SimPeripheral& p) const {
    return p.blocked ? openSignal(p) - p.blocks->db : openSignal(p);
}

std::optional<double> SimRadio::signalOf(const Uuid& id) const {
    auto p = find(id);
    return p ? std::optional(trueSignal(*p)) : std::nullopt;
}

int SimRadio::reading(const SimPeripheral& p) {
    double value = trueSignal(p);
    // A device without noise draws nothing, so it leaves the random sequence of the others
    // untouched.
    if (p.setup.noise > 0) value += p.setup.noise * gauss_(noise_);
    return int(SimWorld::roundAway(value));
}

void SimRadio::setSignal(const Uuid& id, double dbm) {
    if (auto p = find(id)) {
        p->signalFrom = p->signalTo = dbm;
        p->walkStart = p->walkEnd = world_.nowMicros();
    }
}

void SimRadio::walk(const Uuid& id, double dbm, double seconds) {
    if (auto p = find(id)) {
        // Must run before the walk fields change, since openSignal reads them; a walk cut short
        // goes on from where it had got. The open signal is used so that a block in progress is
        // not counted twice.
        p->signalFrom = openSignal(*p);
        p->signalTo = dbm;
        p->walkStart = world_.nowMicros();
        p->walkEnd = p->walkStart + SimWorld::toMicros(seconds);
    }
}

void SimRadio::setNoise(const Uuid& id, double db) {
    if (auto p = find(id)) p->setup.noise = db;
}

void SimRadio::setBlocks(const Uuid& id, std::optional<BodyBlocks> blocks) {
    auto p = find(id);
    if (!p) return;
    p->blocks = blocks;
    // Ends a block in progress here, because the callback that would have ended it is made stale
    // by the next line.
    p->blocked = false;
    ++p->blockRun;
    if (blocks) nextBlock(p, p->blockRun);
}

// Waits a drawn gap, then blocks the device for a drawn length, then does it again.
void SimRadio::nextBlock(const std::shared_ptr<SimPeripheral>& p, std::uint64_t run) {
    const double gap = std::uniform_real_distribution<double>(p->blocks->minGap, p->blocks->maxGap)(noise_);
    world_.after(gap, [this, p, run] {
        if (p->blockRun != run || p->retired) return;
        p->blocked = true;
        const double length =
            std::uniform_real_distribution<double>(p->blocks->shortest, p->blocks->longest)(noise_);
        world_.after(length, [this, p, run] {
            // A stale callback must not clear a block that belongs to a newer setting.
            if (p->blockRun != run) return;
            p->blocked = false;
            nextBlock(p, run);
        });
    });
}

void SimRadio::setName(const Uuid& id, const std::string& name) {
    if (auto p = find(id)) p->setup.name = p->advert.localName = deviceName(name);
}

void SimRadio::failReads(const Uuid& id, std::optional<std::string> reason) {
    if (auto p = find(id)) p->readFailure = std::move(reason);
}

void SimRadio::setInRange(const Uuid& id, bool in) {
    auto p = find(id);
    if (!p || p->inRange == in) return;
    p->inRange = in;
    if (in || p->linkState != PeripheralState::connected) return;
    std::uint64_t link = p->generation;
    // The link survives if the device is back in range when the two seconds are up.
    world_.after(2.0, [this, p, link] {
        if (p->generation != link || p->linkState != PeripheralState::connected || p->inRange) return;
        p->linkState = PeripheralState::disconnected;
        ++p->generation;
        if (delegate_)
            delegate_->didDisconnect(*this, p, BluetoothError{"The connection has timed out unexpectedly."});
    });
}

void SimRadio::setPowered(bool on) {
    powered_ = on;
    if (!on) {
        // Turning the power back on does not resume the scan; the engine has to ask again. Links
        // dropped here bring no didDisconnect, only the state report.
        scanning_ = false;
        for (auto& [id, p] : peripherals_) {
            p->linkState = PeripheralState::disconnected;
            ++p->generation;
            p->gattServices.reset();
        }
    }
    reportState();
}

void SimRadio::attach(CentralDelegate& delegate) {
    delegate_ = &delegate;
    reportState();
}

void SimRadio::reportState() {
    if (!delegate_) return;
    world_.after(0, [this] { delegate_->centralDidUpdateState(*this); });
}

std::vector<PeripheralRef> SimRadio::retrievePeripherals(const std::vector<Uuid>& identifiers) {
    std::vector<PeripheralRef> found;
    for (const auto& id : identifiers)
        if (auto p = find(id)) found.push_back(p);
    return found;
}

void SimRadio::connect(const PeripheralRef& ref) {
    // Looked up by identifier, so a reference from before a new declaration connects the device
    // now declared.
    auto p = find(ref->identifier());
    if (!p || !powered_ || p->linkState != PeripheralState::disconnected) return;
    p->linkState = PeripheralState::connecting;
    std::uint64_t attempt = ++p->generation;
    // An attempt made while the device is out of range never completes.
    if (!p->inRange) return;
    world_.after(p->setup.connectDelay, [this, p, attempt] {
        // A cancel or a power-off has changed the generation by now, and either one voids this
        // attempt.
        if (p->generation != attempt || p->linkState != PeripheralState::connecting || !p->inRange) return;
        p->linkState = PeripheralState::connected;
        if (delegate_) delegate_->didConnect(*this, p);
    });
}

void SimRadio::cancelConnection(const PeripheralRef& ref) {
    auto p = find(ref->identifier());
    if (!p) return;
    if (p->linkState != PeripheralState::connecting && p->linkState != PeripheralState::connected) return;
    p->linkState = PeripheralState::disconnecting;
    // The new number also voids a connection attempt still waiting for its delay.
    std::uint64_t link = ++p->generation;
    world_.after(0.05, [this, p, link] {
        if (p->generation != link) return;
        p->linkState = PeripheralState::disconnected;
        p->gattServices.reset();
        // No error marks a disconnection that was asked for, unlike the timeout in setInRange. It
        // is also sent for an attempt cancelled before it connected.
        if (delegate_) delegate_->didDisconnect(*this, p, std::nullopt);
    });
}

} // namespace varnel::sim
