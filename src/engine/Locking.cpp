#include <algorithm>
#include <limits>
#include <utility>

#include "engine/Core.h"
#include "model/Text.h"

namespace varnel {

namespace {

// How long a way of asking for the lock has to show a locked screen before the next way is tried.
constexpr double confirmWithin = 5.0;
// The least time between the end of an unconfirmed lock and the next request.
constexpr double retryAfter = 10.0;

} // namespace

void Core::lockScreen(const std::string& reason, std::optional<Uuid> away) {
    if (demo_) return;
    withdrawWarning();
    // Within an episode the user has been told of, each request is a retry of the same lock: one short
    // line, with the time away so far.
    if (notLocked_) {
        log("Lock retry " + std::to_string(++lockRetries_) + ": " + awayText(away));
    } else {
        lockRetries_ = 0;
        log("LOCK: " + reason);
    }
    // A screen that a locker already shows locked is not asked for again, and that lock is not ours.
    if (platform_.screen.isScreenLocked()) return didLock();
    rollLockDay();
    updateSettings([](Settings& s) {
        if (s.lockCount < std::numeric_limits<int>::max()) s.lockCount += 1;
    });
    screenLocked_ = true;
    lockedByUsAt_ = now();
    published();
    // A desktop may take the request and lock nothing: each way has a few seconds to show a locked screen
    // before the next is asked.
    lockAttempt_ = LockAttempt{.ways = platform_.screen.lockWays(), .away = away, .ending = stillAway(away)};
    tryNextLockWay();
}

void Core::tryNextLockWay() {
    LockAttempt& attempt = *lockAttempt_;
    if (attempt.next == attempt.ways.size()) return lockNotConfirmed();
    const std::string way = attempt.ways[attempt.next++];
    const std::uint64_t serial = attempt.serial = ++lockSerial_;
    std::weak_ptr<int> alive = alive_;
    auto current = [this, alive, serial] {
        return alive.lock() && lockAttempt_ && lockAttempt_->serial == serial;
    };
    attempt.timer = platform_.queue.after(confirmWithin, [this, current, way] {
        if (!current()) return;
        log("Lock not confirmed in 5 s (" + way + ")");
        tryNextLockWay();
    });
    // The answer may come before this call returns.
    platform_.screen.lockNow(way, [this, current, way](LockAnswer answer) {
        if (!current() || answer.kind == LockAnswer::Kind::asked) return;
        platform_.queue.cancel(lockAttempt_->timer);
        if (answer.kind == LockAnswer::Kind::refused)
            log("Lock not confirmed (" + way + ": " + clipped(answer.error) + ")");
        tryNextLockWay();
    });
}

void Core::lockNotConfirmed() {
    const LockAttempt attempt = std::move(*lockAttempt_);
    lockAttempt_.reset();
    const std::optional<Uuid> away = attempt.away;
    log("Lock failed: not confirmed by any way");
    screenLocked_ = platform_.screen.isScreenLocked();
    if (!screenLocked_) lockedByUsAt_.reset();
    // The day's count holds locks that were made; a lock made and then lost was made.
    if (!attempt.again && settings_.lockCount > 0) updateSettings([](Settings& s) { s.lockCount -= 1; });
    nextLockAllowed_ = now() + retryAfter;
    published();
    // While Bluetooth stays off nothing else asks again: the ticks judge no device then.
    if (!bluetoothOn_) lockIfBluetoothStaysOff(retryAfter);
    if (attempt.usersOwn)
        return tellNotLocked("The screen locker stopped, and Varnel could not lock the screen again. Lock it "
                             "by hand.");

    // A cause that is over by now (the device is back) needs no word.
    if (!stillAway(away)) return;
    const bool told = notLocked_.has_value();
    auto& causes = notLocked_ ? *notLocked_ : notLocked_.emplace();
    if (std::find(causes.begin(), causes.end(), away) == causes.end()) causes.push_back(away);
    if (told) return;
    const TrackedDevice* device = away ? watchedDevice(*away) : nullptr;
    const std::string what = device ? device->label() + " went away" : std::string("Bluetooth turned off");
    tellNotLocked(what + ", but Varnel could not lock the screen. Lock it by hand.");
}

void Core::tellNotLocked(const std::string& body) {
    log("Told the user: screen not locked");
    std::weak_ptr<int> alive = alive_;
    // Nobody may be told (no notification service): the log at least says that the warning went nowhere.
    platform_.notifier.notify(
        "Your screen is not locked", body, Urgency::critical, [this, alive](const std::string& why) {
            if (alive.lock()) log("Notification not shown (" + clipped(why) + "): Your screen is not locked");
        });
}

bool Core::stillAway(const std::optional<Uuid>& away) const {
    if (!away) return !bluetoothOn_;
    auto it = live_.find(*away);
    const TrackedDevice* device = watchedDevice(*away);
    return it != live_.end() && device && isAllowed(*device) && !device->paused && it->second.far;
}

void Core::endNotLockedEpisodeIfOver() {
    if (notLocked_ && std::none_of(notLocked_->begin(), notLocked_->end(),
                                   [this](const std::optional<Uuid>& cause) { return stillAway(cause); }))
        notLocked_.reset();
}

void Core::withdrawLockIfOver() {
    if (!lockAttempt_ || !lockAttempt_->ending || stillAway(lockAttempt_->away)) return;
    const LockAttempt attempt = std::move(*lockAttempt_);
    lockAttempt_.reset();
    platform_.queue.cancel(attempt.timer);
    const TrackedDevice* device = attempt.away ? watchedDevice(*attempt.away) : nullptr;
    log("Lock request withdrawn: " +
        (attempt.away ? (device ? device->label() : "?") + " back" : std::string("Bluetooth back on")));
    screenLocked_ = platform_.screen.isScreenLocked();
    if (!screenLocked_) lockedByUsAt_.reset();
    // Not made, so not counted (a lost lock asked again was counted when it was made).
    if (!attempt.again && settings_.lockCount > 0) updateSettings([](Settings& s) { s.lockCount -= 1; });
    published();
}

std::string Core::awayText(const std::optional<Uuid>& away) const {
    auto seconds = [this](std::optional<Steady> since) {
        return std::to_string(since ? std::max(0L, long(now() - *since)) : 0L) + " s";
    };
    if (!away) return "Bluetooth off " + seconds(bluetoothOffSince_);
    const TrackedDevice* device = watchedDevice(*away);
    const auto it = live_.find(*away);
    return (device ? device->label() : std::string("?")) + " away " +
           seconds(it != live_.end() ? it->second.farSince : std::nullopt);
}

void Core::didLock() {
    if (lockAttempt_) {
        // Confirmed, by whichever way: the lock is still whose it was asked for.
        const LockAttempt& attempt = *lockAttempt_;
        platform_.queue.cancel(attempt.timer);
        held_ = {attempt.usersOwn, attempt.away, attempt.next > 0 ? attempt.ways[attempt.next - 1] : ""};
        lockAttempt_.reset();
    } else {
        if (lockedByUsAt_ && now() - *lockedByUsAt_ > 10.0) lockedByUsAt_.reset();
        held_ = {};
    }
    notLocked_.reset();
    screenLocked_ = true;
    published();
    log("Screen locked");
}

void Core::didUnlock() {
    screenLocked_ = false;
    notLocked_.reset();
    for (const auto& device : activeDevices()) {
        auto it = live_.find(device.id);
        if (it == live_.end() || !it->second.far) continue;
        it->second.armed = false;
        log(device.label() + " still away after unlock, ignored until it comes back");
    }
    warmupUntil_ = now() + 3;
    published();
    log("Screen unlocked");
    if (lockedByUsAt_) {
        lockedByUsAt_.reset();
        later(0.8, [this] { platform_.ui.showWelcomeBack(); });
    }
}

void Core::lockLost(const std::string& source) {
    log("Lock lost (" + clipped(source) + " gone)");
    // Nothing held (a request under way goes on).
    if (!screenLocked_ || lockAttempt_) return;
    // Whoever locked, ours or the user's own, wanted the screen locked: it is asked for again at once,
    // starting with the way after the one asked last, round to that one.
    screenLocked_ = !demo_ && settings_.enabled;
    if (screenLocked_) {
        std::vector<std::string> ways = platform_.screen.lockWays();
        if (auto last = std::find(ways.begin(), ways.end(), held_.way); last != ways.end())
            std::rotate(ways.begin(), last + 1, ways.end());
        lockAttempt_ = LockAttempt{.ways = std::move(ways),
                                   .away = held_.away,
                                   .again = true,
                                   .usersOwn = held_.usersOwn,
                                   .ending = !held_.usersOwn && stillAway(held_.away)};
    }
    published();
    if (lockAttempt_) tryNextLockWay();
}

void Core::trackAfresh(Steady t) {
    withdrawWarning();
    for (auto& [id, entry] : live_) {
        entry.samples.clear();
        entry.lastSample.reset();
        entry.trackedSince = t;
        entry.far = false;
        entry.farSince.reset();
    }
}

void Core::willSleep() {
    asleep_ = true;
    log("Computer sleeping");
}

void Core::didWake() {
    asleep_ = false;
    const Steady t = now();
    trackAfresh(t);
    warmupUntil_ = t + 8;
    published();
    log("Computer woke");
}

} // namespace varnel
