#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/ActivityLog.h"
#include "engine/Central.h"
#include "engine/DeskStretch.h"
#include "engine/LearnSession.h"
#include "engine/LoginItem.h"
#include "engine/Platform.h"
#include "model/Records.h"
#include "model/SettingsStore.h"

namespace varnel {

struct Sample {
    Steady at;
    int dbm = 0;
    bool operator==(const Sample&) const = default;
};

// A device's readings, oldest first: they are stamped by the monotonic clock as they come.
class SampleList {
  public:
    using value_type = Sample;
    using const_iterator = std::deque<Sample>::const_iterator;
    using iterator = const_iterator;
    using const_reverse_iterator = std::deque<Sample>::const_reverse_iterator;

    void push_back(const Sample& s) {
        list_.push_back(s);
        median_.reset();
    }
    void pop_front() {
        list_.pop_front();
        median_.reset();
    }
    void clear() {
        list_.clear();
        median_.reset();
    }

    // The last smoothed value worked out from these readings, for the same moment and window: one tick
    // asks for it several times.
    struct Median {
        double at, window;
        std::optional<int> value;
    };
    std::optional<std::optional<int>> knownMedian(Steady at, double window) const {
        if (median_ && median_->at == at.seconds && median_->window == window) return median_->value;
        return std::nullopt;
    }
    void keepMedian(Steady at, double window, std::optional<int> value) const {
        median_ = Median{at.seconds, window, value};
    }

    bool empty() const { return list_.empty(); }
    std::size_t size() const { return list_.size(); }
    const Sample& front() const { return list_.front(); }
    const Sample& back() const { return list_.back(); }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    const_reverse_iterator rbegin() const { return list_.rbegin(); }
    const_reverse_iterator rend() const { return list_.rend(); }
    operator const std::deque<Sample>&() const { return list_; }
    friend bool operator==(const SampleList& a, const std::deque<Sample>& b) { return a.list_ == b; }

  private:
    std::deque<Sample> list_;
    mutable std::optional<Median> median_;
};

// What the engine knows right now about one watched device.
struct Live {
    SampleList samples;
    bool far = false;
    std::optional<Steady> farSince;
    bool armed = false;
    Steady trackedSince;
    PeripheralRef peripheral;
    std::optional<Sample> lastSample;
    std::optional<Steady> connectingSince;
    // The last signal read over the current link worked. Until it does, and while reads fail, the device's
    // readings come from its advertisements alone.
    bool linkHeard = false;
    int adCount = 0;
    int readCount = 0;
};

// One nearby candidate device.
struct Discovered {
    Uuid id;
    std::string name;
    int rssi = 0;
    Steady lastSeen;
    DeviceKind kind = DeviceKind::other;
    bool isApple = false;
    // Whether the system has paired with it, where the Bluetooth stack tells it. One that is not gets a
    // new address every quarter of an hour or so, and would be lost as a watched device.
    std::optional<bool> paired;
    bool operator==(const Discovered&) const = default;
};

// What one watched device is doing.
struct DeviceStatus {
    enum Case { leaving, measuring, nearby, away, paused, notFound, off };
    Case value = measuring;
    int secondsLeft = 0; // leaving only

    std::string label() const;
    bool operator==(const DeviceStatus& o) const {
        return value == o.value && (value != leaving || secondsLeft == o.secondsLeft);
    }
};

// The overall protection state.
enum class Shield { covered, checking, lockingSoon, notProtected, off };
std::string_view shieldWord(Shield shield);

// "Very close", "Nearby" or "Far" for a signal strength.
std::string closeness(int dbm);

inline constexpr double noSignalGrace = 30.0;
inline constexpr int returnHysteresis = 5;

// The engine: owns every piece of live state, runs the one-second tick, judges devices near or far and
// locks the screen. Everything runs on the main loop. Its members are defined across the files of
// engine/, one topic each.
class Core : public CentralDelegate, public PeripheralDelegate {
  public:
    static constexpr std::size_t historyLength = 300;
    static constexpr int deviceLimit = 3;
    static constexpr std::size_t maxLocations = 10;
    static constexpr std::array<int, 7> lowPowerChoices = {2, 3, 5, 10, 15, 20, 30};

    // Runs the start-up: loads and migrates the settings, creates the central, registers for the
    // session and power notifications and starts the one-second timer.
    explicit Core(Platform platform);
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The monotonic clock, which every duration is measured on (a walk's time in the views too), and the
    // wall clock, for what users read.
    Steady now() const { return platform_.clock.now(); }
    Instant wall() const { return platform_.clock.wall(); }

    // Published state. Every write notifies the observers.
    void observe(std::function<void()> listener) { observers_.push_back(std::move(listener)); }
    const Settings& settings() const { return settings_; }
    const std::map<Uuid, Live>& live() const { return live_; }
    const std::map<Uuid, Discovered>& discovered() const { return discovered_; }
    bool bluetoothOn() const { return bluetoothOn_; }
    bool screenLocked() const { return screenLocked_; }
    const std::map<Uuid, std::deque<std::optional<int>>>& history() const { return history_; }
    // Ticks run so far: a view that shows figures once a tick tells by it whether one has passed.
    long tickCount() const { return tickCount_; }
    // Counts what the engine published but for readings alone (a device or a candidate heard again): a
    // view that shows readings once a tick skips the changes that brought nothing else.
    long revision() const { return revision_; }
    const std::optional<LearnSession>& learn() const { return learn_; }
    bool lowPowerActive() const { return lowPowerActive_; }
    const std::optional<std::string>& updateAvailable() const { return updateAvailable_; }
    void setUpdateAvailable(std::optional<std::string> version);
    bool wantsDiscovery() const { return wantsDiscovery_; }
    void setWantsDiscovery(bool wants);
    bool openAtLogin() const { return openAtLogin_; }
    bool migratedFromPellow() const { return migratedFromPellow_; }
    bool demo() const { return demo_; }
    Steady warmupUntil() const { return warmupUntil_; }
    long rawSeen() const { return rawSeen_; }
    const std::optional<Steady>& lockedByUsAt() const { return lockedByUsAt_; }
    Central* central() const { return cm_.get(); }

    // The current location.
    const LockMode& mode() const;

    // Signal sampling.
    void record(const Uuid& id, int dbm, bool ad);
    std::optional<int> smoothed(const Uuid& id, Steady now) const;
    std::optional<int> smoothed(const Uuid& id) const { return smoothed(id, now()); }
    std::optional<int> displayRSSI(const Uuid& id) const;
    int sampleEvery() const;
    double smoothWindow() const;
    void resetFar();

    // Status answers.
    bool watching() const { return settings_.enabled || learn_.has_value(); }
    std::vector<TrackedDevice> allowedDevices() const;
    bool isAllowed(const TrackedDevice& device) const;
    std::vector<TrackedDevice> activeDevices() const;
    DeviceStatus status(const TrackedDevice& device) const;
    Shield shield() const;
    std::string statusLine() const { return statusLine(shield()); }
    // The line for a shield the caller has already worked out.
    std::string statusLine(Shield shield) const;
    std::pair<std::string, std::string> statusParts() const;

    // Locking and the session's events. `away` is the watched device whose absence the lock is for.
    void lockScreen(const std::string& reason, std::optional<Uuid> away = std::nullopt);
    void didLock();
    void didUnlock();
    // The locker that showed the screen locked went away; `source` names it.
    void lockLost(const std::string& source);
    void willSleep();
    void didWake();
    // Waiting for the session to confirm a lock we asked for.
    bool confirmingLock() const { return lockAttempt_.has_value(); }
    // No new lock is asked for before this moment: the last one was not confirmed.
    const std::optional<Steady>& nextLockAllowed() const { return nextLockAllowed_; }

    // Low power operation.
    void refreshPowerMode();
    void toggleLowPower();
    void setLowPowerMode(LowPowerMode mode);
    void setLowPowerEvery(int seconds);
    bool onBattery() const;
    // The system's power saver is on while the computer runs on battery.
    bool savingPower() const;
    bool lowPowerOverride() const { return lowPowerOverride_; }

    // Locations, pause and protection. Commands take their records by value: the caller may hand in a
    // reference into the settings, which the command itself replaces.
    void select(LockMode location);
    void updateMode(std::optional<int> threshold, std::optional<int> delay);
    bool canAddLocation() const { return settings_.modes.size() < maxLocations; }
    void addLocation();
    // The network the computer is on (its primary connection), and whether it says so at all.
    const std::optional<std::string>& network() const { return network_; }
    bool networkAvailable() const { return networkAvailable_; }
    // Whether the current location is chosen by itself on the current network; tying it there unties the
    // network from any other location.
    bool locationFollowsNetwork() const;
    void toggleLocationFollowsNetwork();
    void renameLocation(LockMode location);
    void deleteLocation(LockMode location);
    void setEnabled(bool on);
    void pause(double seconds);
    void setLockOnBluetoothOff(bool on);
    // A notification halfway through the delay before a walk-away lock.
    void setWarnBeforeLock(bool on);

    // Scanning and discovery.
    void updateScanning();
    std::vector<Discovered> nearbyCandidates() const;

    // Device management.
    void add(Discovered candidate);
    void remove(TrackedDevice device);
    void rename(TrackedDevice device);
    void togglePause(TrackedDevice device);
    bool canAddDevice() const { return settings_.devices.size() < std::size_t(deviceLimit); }

    // Range learning.
    void startLearning();
    void recordLearning(Steady now);
    // Keeps or ends the stretch of desk signal a walk adds to its own.
    void trackDesk(Steady now);
    void finishLearning();
    void cancelLearning();
    void applyLearned(int threshold);
    // The location a walk is for: its own, or the current one when that is gone.
    const LockMode& learnLocation() const;
    void rearmAfterLearning();

    // Screenshot mode: demo candidates, readings and histories (`demoFill`); a demo walk 75 s under way,
    // the same walk finished, or none (`demoLearn`). Both do nothing outside screenshot mode.
    enum class DemoWalk { none, walking, finished };
    void demoFill();
    void demoLearn(DemoWalk walk);

    // Start at login and self-replacement.
    void setOpenAtLogin(bool on);
    // Why the last change of start at login did not take; nothing when it did (or none was made yet).
    const std::optional<std::string>& openAtLoginFailure() const { return openAtLoginFailure_; }
    void restartIfReplaced();
    // The user quits: the keep-running agent leaves the program stopped until the next login.
    void quit();
    // The process ends this moment, without unwinding (the display went away): what waits is saved now,
    // and the log says why.
    void endingNow(const std::string& why);
    // The process is about to start over in place (the same program, run again): what waits is saved now,
    // and the log says why.
    void startingAgain(const std::string& why);

    // One line in the activity log.
    void log(std::string_view message) { log_.log(message); }

    // Bluetooth callbacks.
    void centralDidUpdateState(Central& central) override;
    void didDiscover(Central& central, const PeripheralRef& p, const Advertisement& ad, int rssi) override;
    void didConnect(Central& central, const PeripheralRef& p) override;
    void didDisconnect(Central& central, const PeripheralRef& p, const MaybeError& error) override;
    void didFailToConnect(Central& central, const PeripheralRef& p, const MaybeError& error) override;
    void didDiscoverServices(const PeripheralRef& p, const MaybeError& error) override;
    void didDiscoverCharacteristics(const PeripheralRef& p, const GattService& service,
                                    const MaybeError& error) override;
    void didUpdateValue(const PeripheralRef& p, const GattCharacteristic& characteristic,
                        const MaybeError& error) override;
    void didReadRSSI(const PeripheralRef& p, int rssi, const MaybeError& error) override;

  private:
    // Benchmarks and tests drive single ticks through it.
    friend struct CoreProbe;

    // The allowed devices where the settings hold them, without copying them: the tick's view, good until
    // the settings are next replaced.
    std::span<const TrackedDevice> allowedInPlace() const;

    void published() {
        ++revision_;
        tellObservers();
    }
    // A reading came in, and nothing else changed.
    void heard() { tellObservers(); }
    void tellObservers() {
        for (auto& listener : observers_)
            listener();
    }
    // Every assignment of the settings is stored (not in screenshot mode, and not while a stored document
    // that could not be read is kept): the user's changes at once, the engine's own at most once a second.
    void setSettings(Settings settings, bool byUser);
    // A change the user asked for. It ends the keeping of an unreadable stored document: from now on the
    // settings in memory are the user's.
    template <typename Change> void changeSettings(Change change) {
        keepStored_ = false;
        updateSettings(change, true);
    }
    // A change the engine makes by itself: migrations, the day's lock count, what devices report.
    template <typename Change> void updateSettings(Change change, bool byUser = false) {
        Settings next = settings_;
        change(next);
        setSettings(std::move(next), byUser);
    }
    // Stores the settings now; a failure is logged once per reason and told once, until a save works.
    void save();
    // Stores the settings now if a save is waiting.
    void saveIfWaiting();
    // After a failed save, the settings are tried again every 30 s, changed or not.
    void retryFailedSave(Steady now);
    // Says what start-up found wrong with the stored settings.
    void reportStoredSettings(const LoadedSettings& loaded);
    void setLearn(std::optional<LearnSession> session);
    // `record` for a device whose entry the caller has already found.
    void record(Live& entry, const Uuid& id, int dbm, bool ad);
    LoginItem::Context loginContext();
    const TrackedDevice* watchedDevice(const Uuid& id) const;
    // Where the location with this identifier stands in the settings.
    std::optional<std::size_t> locationIndex(const Uuid& id) const;
    std::string labelOrUnknown(const Uuid& id) const;
    // Runs the work on the main loop later, unless the engine is gone by then.
    void later(double seconds, std::function<void()> work);

    void startUp();
    void migrateToLocations();
    // Selects the location and logs it, with `why` after the usual words; `keepFar` keeps the far time of
    // every device still far under it, else every far judgement starts again. A copy: the settings it may
    // come from are replaced on the way.
    void choose(LockMode location, const std::string& why, bool keepFar);
    // Follows the network: a change to a network some location follows selects that location once the
    // network has held for a few seconds.
    void followNetwork();
    void rollLockDay();
    // Whether the timed pause is over at `now`.
    bool pauseEnded(Steady now);
    void tick();
    void tickConnections(Steady now);
    void tickHistory(Steady now);
    void judge(const TrackedDevice& device, Live& entry, std::optional<int> v, int threshold, Steady now);
    void logSummary();
    // Forgets every device's readings and far judgement and starts its tracking now; `armed` stays.
    void trackAfresh(Steady now);
    // Locks the screen `seconds` from now if Bluetooth has stayed off all that time (this very outage)
    // and the lock on Bluetooth going off is still wanted.
    void lockIfBluetoothStaysOff(double seconds);
    void tryNextLockWay();
    void lockNotConfirmed();
    // The critical notification that the screen is not locked, with what happened.
    void tellNotLocked(const std::string& body);
    // The cause of a lock still holds: the device is still away (none: Bluetooth is still off).
    bool stillAway(const std::optional<Uuid>& away) const;
    // The away episode the user was told of ends once every cause of its failed locks is over.
    void endNotLockedEpisodeIfOver();
    // A lock request still under way whose cause is over (the device back, Bluetooth on again) is dropped:
    // no further way is asked, for a user who is back at the desk.
    void withdrawLockIfOver();
    // "Work iPhone away 42 s", "Bluetooth off 42 s": how long the cause of a lock has lasted.
    std::string awayText(const std::optional<Uuid>& away) const;
    // Shows the heads-up for the armed device that will lock first once it has been far for half the
    // delay, and takes it back when no device is; the device it speaks of is `warned_`.
    void warnIfDue(Steady now);
    void withdrawWarning();
    void connect(const Uuid& id);
    int demoWhole(int from, int to);
    void reconnect(const PeripheralRef& p);

    Platform platform_;
    ActivityLog log_;
    bool demo_;
    std::vector<std::function<void()>> observers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    Settings settings_;
    std::map<Uuid, Live> live_;
    std::map<Uuid, Discovered> discovered_;
    bool bluetoothOn_ = false;
    // Counts the times Bluetooth went off, so that a check knows whether its outage is still the one on.
    std::uint64_t bluetoothOutage_ = 0;
    std::optional<Steady> bluetoothOffSince_;
    bool screenLocked_ = false;
    long tickCount_ = 0;
    long revision_ = 0;
    std::map<Uuid, std::deque<std::optional<int>>> history_;
    std::optional<LearnSession> learn_;
    DeskStretch desk_;
    bool lowPowerActive_ = false;
    std::optional<std::string> updateAvailable_;
    bool lowPowerOverride_ = false;
    bool wantsDiscovery_ = false;
    bool openAtLogin_ = false;
    std::optional<std::string> network_;
    bool networkAvailable_ = false;
    // Counts the changes of network and the choices by hand, so that a network's choice knows whether its
    // network still holds and nobody chose meanwhile.
    std::uint64_t networkChange_ = 0;
    std::unique_ptr<Central> cm_;
    bool timerStarted_ = false;
    Steady warmupUntil_;
    bool asleep_ = false;
    Steady lastSummary_ = Steady::distantPast();
    // Today's local date for the lock count, worked out again only when the minute changes: every time zone
    // in use turns its days on a whole minute.
    std::int64_t todayMinute_ = std::numeric_limits<std::int64_t>::min();
    std::string today_;
    long rawSeen_ = 0;
    std::optional<Steady> lockedByUsAt_;
    // When a timed pause ends, on the monotonic clock; the stored `pausedUntil` says it in the wall clock's
    // time of day for the user, and is moved along when the wall clock is set.
    std::optional<Steady> pauseEnds_;
    // A lock asked for and not yet confirmed: the ways to ask, the one being tried, and its time limit.
    struct LockAttempt {
        std::vector<std::string> ways;
        std::size_t next = 0;
        std::uint64_t serial = 0;
        MainQueue::TaskId timer = 0;
        std::optional<Uuid> away;
        // Asked again after the lock was lost: the day's count holds it from when it was first made.
        bool again = false;
        // Asked again for the user's own lock: there is no device whose absence it is for.
        bool usersOwn = false;
        // Its cause held when it was asked for, so it can be over (and the request dropped) before the lock.
        bool ending = false;
    };
    std::optional<LockAttempt> lockAttempt_;
    // The lock that holds while the screen is locked: whose it is, what ours was for, and the way asked last
    // for it (none for the user's own).
    struct HeldLock {
        bool usersOwn = true;
        std::optional<Uuid> away;
        std::string way;
    };
    HeldLock held_;
    std::uint64_t lockSerial_ = 0;
    std::optional<Steady> nextLockAllowed_;
    // The causes of the locks that could not be made since the user was told (a device, or none for
    // Bluetooth going off): the user is told once per episode, which ends when every cause is over.
    std::optional<std::vector<std::optional<Uuid>>> notLocked_;
    // The requests asked again within that episode.
    int lockRetries_ = 0;
    std::optional<Uuid> warned_;
    std::optional<std::string> openAtLoginFailure_;
    bool migratedFromPellow_ = false;
    // The stored document could not be read: run on defaults without saving over it.
    bool keepStored_ = false;
    // The last save, and whether the settings have changed since without being saved.
    std::optional<Steady> lastSave_;
    bool saveWaiting_ = false;
    bool starting_ = true;
    // Why the saves since the last one that worked failed; the user has been told when not empty.
    std::vector<std::string> saveFailures_;
    // Screenshot mode's demo values: fixed seed, so the images repeat.
    std::minstd_rand demoRandom_{20261216};
};

} // namespace varnel
