/*
 * Brings the engine from stored settings to a running state and holds small lookups used along the
 * way. Start-up loads the settings, makes sure a current location exists, migrates older records,
 * gives each device a live entry, creates the central and then subscribes to session, power,
 * network and timer events. Changes go through updateSettings, which replaces the settings as a
 * whole, so references and pointers into them do not last. Callbacks handed to the platform check
 * a shared token first, so that they do nothing once the engine is gone.
 */
#include "engine/Core.h"

#include <algorithm>
#include <cmath>

#include "engine/LoginItem.h"
#include "model/SettingsStore.h"

namespace varnel {
namespace {

bool hasArgument(const std::vector<std::string>& args, const std::string& wanted) {
    return std::find(args.begin(), args.end(), wanted) != args.end();
}

} // namespace

// Members are initialised in the order the class declares them: `platform_` first, then `log_`,
// then `demo_`. The arguments are therefore read from the member, since the parameter has been
// moved from, and `log_` works out the flag itself because `demo_` is not set yet.
Core::Core(Platform platform)
    : platform_(std::move(platform)),
      log_(platform_.clock, platform_.log, hasArgument(platform_.arguments, "--snapshot")),
      demo_(hasArgument(platform_.arguments, "--snapshot")) {
    startUp();
}

Core::~Core() {
    // A heads-up must not outlive the program that would have locked.
    withdrawWarning();
    saveIfWaiting();
}

void Core::startUp() {
    auto loaded = loadSettings(platform_.preferences, platform_.newId, demo_);
    settings_ = std::move(loaded.settings);
    migratedFromPellow_ = loaded.migratedFromPellow;
    // Set ahead of the first updateSettings below, so that the engine's own start-up changes
    // cannot overwrite a stored document that is still to be kept.
    keepStored_ = loaded.unreadable || (loaded.undecodable && !loaded.undecodable->kept);
    reportStoredSettings(loaded);
    screenLocked_ = platform_.screen.isScreenLocked();
    openAtLogin_ = LoginItem::enabled(platform_.login);
    warmupUntil_ = now() + 6;

    // A record without locations would leave no current location; give it what a first start gets.
    if (settings_.modes.empty()) {
        settings_.modes = Settings::legacyPresets(platform_.newId);
        // Without a version, migrateToLocations takes its replacing branch, so these presets serve
        // only to supply a threshold and a delay.
        settings_.locationsVersion.reset();
    }
    const auto& modes = settings_.modes;
    bool selectionValid = settings_.selectedMode &&
                          std::any_of(modes.begin(), modes.end(),
                                      [&](const LockMode& m) { return m.id == *settings_.selectedMode; });
    // Taking the front is sound because an empty list was filled above; mode() relies on the same.
    if (!selectionValid) updateSettings([](Settings& s) { s.selectedMode = s.modes.front().id; });
    migrateToLocations();
    rollLockDay();
    for (const auto& device : settings_.devices)
        live_[device.id].trackedSince = now();
    published();
    restartIfReplaced();

    // Screenshot mode has no central, which is why connect and reconnect test `cm_`.
    if (!demo_) cm_ = platform_.makeCentral(*this);

    // Held weakly on purpose: a shared copy inside the callbacks would keep the token alive after
    // the engine, and the check would always pass.
    std::weak_ptr<int> alive = alive_;
    auto weakly = [this, alive](void (Core::*handler)()) {
        return [this, alive, handler] {
            if (alive.lock()) (this->*handler)();
        };
    };
    platform_.screen.subscribe({weakly(&Core::didLock), weakly(&Core::didUnlock), weakly(&Core::willSleep),
                                weakly(&Core::didWake), [this, alive](const std::string& source) {
                                    if (alive.lock()) lockLost(source);
                                }});
    platform_.power.subscribe(weakly(&Core::refreshPowerMode));
    platform_.network.subscribe(weakly(&Core::followNetwork));
    platform_.queue.every(1.0, weakly(&Core::tick));
    timerStarted_ = true;

    if (!demo_) {
        const LockMode& current = mode();
        log(std::string("Varnel started (") +
            (LoginItem::runningUnderAgent(platform_.processes) ? "agent" : "manual") + "), location " +
            current.name + " " + current.summary() + ", " + std::to_string(settings_.devices.size()) +
            " device(s)");
        LoginItem::migrate(loginContext());
        if (migratedFromPellow_) {
            log("Carried over " + std::to_string(settings_.devices.size()) + " device(s) and " +
                std::to_string(settings_.modes.size()) + " mode(s) from Pellow");
            if (!LoginItem::enabled(platform_.login)) LoginItem::set(loginContext(), true);
        }
        // Read a second time, since the migration and the carry-over above may have changed it.
        openAtLogin_ = LoginItem::enabled(platform_.login);
        followNetwork();
        published();
    }
    starting_ = false;
    saveIfWaiting();
}

void Core::setLearn(std::optional<LearnSession> session) {
    learn_ = std::move(session);
    published();
    // watching() counts a learning walk, so scanning is worked out again once `learn_` has its new
    // value.
    updateScanning();
}

void Core::setUpdateAvailable(std::optional<std::string> version) {
    updateAvailable_ = std::move(version);
    published();
}

void Core::setWantsDiscovery(bool wants) {
    wantsDiscovery_ = wants;
    published();
    updateScanning();
}

void Core::later(double seconds, std::function<void()> work) {
    std::weak_ptr<int> alive = alive_;
    platform_.queue.after(seconds, [alive, work = std::move(work)] {
        if (alive.lock()) work();
    });
}

// The pointer is good until the settings are next replaced; null means the device is not watched.
const TrackedDevice* Core::watchedDevice(const Uuid& id) const {
    for (const auto& d : settings_.devices)
        if (d.id == id) return &d;
    return nullptr;
}

std::optional<std::size_t> Core::locationIndex(const Uuid& id) const {
    for (std::size_t i = 0; i < settings_.modes.size(); ++i)
        if (settings_.modes[i].id == id) return i;
    return std::nullopt;
}

std::string Core::labelOrUnknown(const Uuid& id) const {
    const TrackedDevice* d = watchedDevice(id);
    return d ? d->label() : "?";
}

// Falls back to the first location when the selection is missing or matches none. There must be at
// least one location, and the reference lasts until the settings are replaced.
const LockMode& Core::mode() const {
    const auto& modes = settings_.modes;
    if (settings_.selectedMode)
        for (const auto& m : modes)
            if (m.id == *settings_.selectedMode) return m;
    return modes.front();
}

void Core::migrateToLocations() {
    if (settings_.locationsVersion == 1) {
        for (std::size_t i = 0; i < settings_.modes.size(); ++i) {
            std::string icon = settings_.modes[i].icon.value_or("");
            if (std::find(LockMode::fixedIcons.begin(), LockMode::fixedIcons.end(), icon) !=
                LockMode::fixedIcons.end())
                updateSettings([i](Settings& s) { s.modes[i].builtIn = true; });
        }
        updateSettings([](Settings& s) { s.locationsVersion = 2; });
    }
    if (!settings_.locationsVersion) {
        // A copy, because the list it comes from is replaced a few lines down.
        LockMode taken = mode();
        auto presets = LockMode::defaults(taken.threshold, taken.delay, platform_.newId);
        // The first preset counts as learned only if the threshold in use is the learned one: with
        // -70 learned and -70 in use it is marked, with -65 in use it is not.
        if (settings_.learnedThreshold == taken.threshold) presets.front().learned = taken.threshold;
        updateSettings([&](Settings& s) { s.modes = presets; });
        // Between these two updates the old selection matches no location, and mode() falls back
        // to the front, the very one selected here.
        updateSettings([&](Settings& s) { s.selectedMode = presets.front().id; });
        updateSettings([](Settings& s) { s.locationsVersion = 2; });
        log("Modes replaced by Locations; Office starts at " + taken.summary());
    }
}

void Core::rollLockDay() {
    const Instant t = wall();
    // Seconds 120 to 179 all give minute 2, so the date is formatted once for them. The initial
    // value is the lowest possible, which makes the first call format it.
    if (const auto minute = std::int64_t(std::floor(t.unix / 60)); minute != todayMinute_) {
        todayMinute_ = minute;
        today_ = formatLocal(t, "yyyy-MM-dd");
    }
    const std::string today = today_;
    // The day is stored with the count, so a restart on the same day keeps the count; any other
    // date, earlier or later, starts it at zero.
    if (settings_.lockDay == today) return;
    updateSettings([&](Settings& s) { s.lockDay = today; });
    updateSettings([](Settings& s) { s.lockCount = 0; });
}

} // namespace varnel
