/*
 * Simulates the desktop services around an engine. Requests such as locking, notifying or
 * launching are printed as lines starting with "> ", while script-side calls change the simulated
 * state and pass events to the handlers the engine subscribed. Answers a real system would give
 * later are queued on the shared SimWorld, which also supplies the time. platform() ties the parts
 * together, and its factory keeps the address of this SimPlatform, so the object must stay alive
 * and in place while an engine uses it.
 */
#include "sim/SimPlatform.h"

#include "engine/PromptAnswer.h"

namespace varnel::sim {

StoredValue MemoryPreferences::lookup(std::string_view domain, std::string_view key) {
    const Key name(domain, key);
    // A failure set for the key wins over a stored value, which stays hidden until failReading
    // clears the reason.
    if (auto failure = failures_.find(name); failure != failures_.end())
        return {std::nullopt, failure->second};
    auto it = values_.find(name);
    // An unset key yields neither a value nor a reason, so callers can tell it from one that
    // cannot be read.
    if (it == values_.end()) return {};
    return {it->second, std::nullopt};
}

WriteResult MemoryPreferences::write(std::string_view domain, std::string_view key, std::string_view value) {
    // The reason is prefixed with the location, as in "app/theme: disk full"; the old value and
    // the count stay as they were.
    if (writeFailure_) return {location(domain, key) + ": " + *writeFailure_};
    values_[{std::string(domain), std::string(key)}] = std::string(value);
    // Counts writes, not keys: writing one key twice adds two.
    ++stored_;
    return {};
}

std::string MemoryPreferences::location(std::string_view domain, std::string_view key) {
    return std::string(domain) + "/" + std::string(key);
}

void MemoryPreferences::failReading(std::string_view domain, std::string_view key,
                                    std::optional<std::string> reason) {
    const Key name(domain, key);
    if (reason)
        failures_[name] = *reason;
    else
        failures_.erase(name);
}

std::vector<std::string> SimScreen::lockWays() {
    return {"logind", "loginctl", "screen saver", "GNOME screen saver", "xdg-screensaver"};
}

void SimScreen::lockNow(const std::string&, std::function<void(LockAnswer)> answered) {
    lockRequests_.push_back(world_.now());
    out_ << "> lock screen\n";
    if (lockFailure_) {
        // The reason is copied now, so a later failLocks cannot change an answer already on its
        // way.
        world_.after(0.5, [answered, reason = *lockFailure_] {
            answered({LockAnswer::Kind::refused, reason});
        });
        return;
    }
    world_.after(0.0, [answered] { answered({LockAnswer::Kind::asked, {}}); });
    if (unconfirmed_) return;
    // Asked at 10 s with unlockAfter set to 3, the lock lands at 10.5 s and the unlock at 13.5 s.
    // The delay is read when the lock lands, so a change made during that half second counts.
    world_.after(0.5, [this] {
        lockedByUser();
        if (unlockAfter_) world_.after(*unlockAfter_, [this] { unlockedByUser(); });
    });
}

void SimScreen::lockedByUser() {
    // The state changes before the handler runs, so a handler that calls isScreenLocked sees the
    // new value.
    locked_ = true;
    fire(events_.locked);
}

void SimScreen::unlockedByUser() {
    locked_ = false;
    fire(events_.unlocked);
}

void SimScreen::lost(const std::string& source) {
    locked_ = false;
    if (events_.lockLost) events_.lockLost(source);
}

void SimScreen::sleep() {
    fire(events_.willSleep);
}
void SimScreen::wake() {
    fire(events_.didWake);
}

void PrintedNotifier::notify(const std::string& title, const std::string& body, Urgency urgency,
                             Undelivered undelivered) {
    const char* level = urgency == Urgency::critical ? "critical"
                        : urgency == Urgency::low    ? "low"
                                                     : "normal";
    out_ << "> notify " << level << " \"" << title << "\" \"" << body << "\"\n";
    // Queued instead of called here, so the caller is not told of the failure before its notify
    // has returned.
    if (!delivering && undelivered)
        queue_.after(0, [undelivered] { undelivered("no notification service"); });
}

Failure SimLogin::stopAgent() {
    out_ << "> stop agent\n";
    return failure;
}

void SimPower::setSaver(bool on) {
    saver_ = on;
    if (changed_) changed_();
}

void SimNetwork::set(std::optional<std::string> primary) {
    available_ = true;
    primary_ = std::move(primary);
    if (changed_) changed_();
}

std::optional<std::string> ScriptedPrompt::ask(const std::string&, const std::string&, bool allowEmpty) {
    if (answers_.empty()) return std::nullopt;
    auto typed = std::move(answers_.front());
    answers_.pop_front();
    if (!typed) return std::nullopt;
    return promptAnswer(*typed, allowEmpty);
}

std::optional<std::string> SimProcesses::environment(const std::string& name) {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

std::vector<CopyId> SimProcesses::otherCopies() {
    if (otherCopy) return {2};
    return {};
}

void SimProcesses::terminate(CopyId) {
    out_ << "> terminate copy\n";
    otherCopy = false;
}

Failure SimProcesses::launch(const std::vector<std::string>& arguments) {
    out_ << "> launch";
    for (const auto& a : arguments)
        out_ << " " << a;
    out_ << "\n";
    return std::nullopt;
}

void SimProcesses::exit(int status) {
    end("> exit " + std::to_string(status));
}

void SimProcesses::quit() {
    end("> quit");
}

void SimProcesses::end(const std::string& line) {
    // Flushing has to come before the bad bit is set, because a stream in that state writes
    // nothing more.
    out_ << line << "\n" << std::flush;
    // A real end never returns; here the caller goes on, so nothing it does afterwards may show.
    out_.setstate(std::ios::badbit);
    world_.halt();
}

SimPlatform::SimPlatform(std::ostream& out, Instant start, unsigned seed)
    : world(start), radio(world, seed), screen(world, out), ui(out), notifier(world, out), log(out),
      login(out), processes(world, out) {}

Uuid SimPlatform::nextId() {
    // Version-4 layout with a counter in the low bytes: stable across runs and easy to read.
    Uuid u;
    ++idCounter_;
    u.bytes[6] = 0x40;
    u.bytes[8] = 0x80;
    // Stores the counter's low 48 bits in bytes 10 to 15, most significant first: 258 puts 1 in
    // byte 14 and 2 in byte 15.
    for (int i = 0; i < 6; ++i)
        u.bytes[15 - i] = std::uint8_t(idCounter_ >> (8 * i));
    return u;
}

Platform SimPlatform::platform() {
    return Platform{
        world,
        world,
        preferences,
        screen,
        power,
        network,
        prompt,
        ui,
        notifier,
        locale,
        log,
        login,
        processes,
        [this](CentralDelegate& delegate) -> std::unique_ptr<Central> {
            radio.attach(delegate);
            // The radio outlives the engine; the engine gets a handle that forwards to it.
            struct Handle final : Central {
                explicit Handle(SimRadio& r) : r(r) {}
                CentralState state() const override { return r.state(); }
                void scan() override { r.scan(); }
                void stopScan() override { r.stopScan(); }
                bool isScanning() const override { return r.isScanning(); }
                std::vector<PeripheralRef> retrievePeripherals(const std::vector<Uuid>& ids) override {
                    return r.retrievePeripherals(ids);
                }
                void connect(const PeripheralRef& p) override { r.connect(p); }
                void cancelConnection(const PeripheralRef& p) override { r.cancelConnection(p); }
                SimRadio& r;
            };
            // Callbacks pass the delegate the SimRadio itself, not this handle, so the two must
            // not be matched by address.
            return std::make_unique<Handle>(radio);
        },
        [this] { return nextId(); },
        arguments};
}

} // namespace varnel::sim
