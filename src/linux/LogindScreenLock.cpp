/*
 * Follows whether the session's screen is locked and asks for the lock in several ways, with every
 * bus call answered later on the main loop. A start looks up the session and reads the lockers
 * side by side; each part counts down in partReady(), which sets the first state without reporting
 * an event. From then on the LockedHint property and the lockers' callbacks feed setLocked(),
 * which reports changes only. The session path left by the search also serves lockSession(), where
 * a failed call can set off a new search. Lock requests are dispatched by name, and a refusal is
 * held back until the lockers have been read again.
 */
#include "linux/LogindScreenLock.h"

#include <unistd.h>
#include <utility>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

#include "linux/DBusCall.h"
#include "linux/LockRequests.h"

namespace varnel::linux_platform {
namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");

QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(login1, managerPath, managerInterface, method);
}

// The signature "o" means exactly one argument, an object path, so at(0) is in range. An error or
// a reply of another shape both count as not found, which sends the search on to its next step.
std::optional<QString> objectPath(const QDBusMessage& reply) {
    if (isError(reply) || reply.signature() != QLatin1String("o")) return std::nullopt;
    return reply.arguments().at(0).value<QDBusObjectPath>().path();
}

void fire(const std::function<void()>& handler) {
    if (handler) handler();
}

// The start answers with what it knows by then, whoever has not.
constexpr int startWithinMs = 3000;

} // namespace

LogindOptions LogindOptions::fromEnvironment() {
    LogindOptions options;
    // Empty when the variable is unset, which makes findSession() begin with the process id.
    options.sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    options.pid = quint32(::getpid());
    options.uid = quint32(::getuid());
    // xscreensaver runs on X11 alone; on Wayland a command on DISPLAY might only start Xwayland for nothing.
    options.xDisplay =
        !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return options;
}

LogindScreenLock::LogindScreenLock(QDBusConnection systemBus, QDBusConnection sessionBus,
                                   LogindOptions options)
    : bus_(systemBus), sessionBus_(sessionBus), options_(std::move(options)),
      watcher_(login1, bus_, QDBusServiceWatcher::WatchForRegistration),
      sleepSignal_(bus_, login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"),
                   [this](const QDBusMessage& m) { onPrepareForSleep(m); }),
      savers_(sessionBus,
              [this](const std::string& source, std::optional<bool> active) { onLocker(source, active); }),
      xscreensaver_(options_.xscreensaverCommand, options_.xDisplay,
                    [this](std::optional<bool> locked) { onLocker("xscreensaver", locked); }) {
    // logind started after us: look for the session again.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // With a path known or a search under way there is nothing to restart.
        if (sessionPath_.isEmpty() && !searching_) findSession();
    });
}

LogindScreenLock::~LogindScreenLock() = default;

// Meant to be called once: sessionKnown_ is never cleared, so the session's part would not count
// in a second start. The flag, the counter and ready_ are set before the three parts begin, since
// each of them reports through partReady().
void LogindScreenLock::start(std::function<void()> ready) {
    starting_ = true;
    waiting_ = 3;
    ready_ = std::move(ready);
    findSession();
    savers_.refresh([this] { partReady(); });
    xscreensaver_.refresh([this] { partReady(); });
    QTimer::singleShot(startWithinMs, this, [this] {
        // Whatever is still open, one more countdown now ends the start: with two parts missing,
        // waiting_ goes from 2 to 1 and partReady() takes it to 0. If the start is over already,
        // partReady() returns at once.
        waiting_ = 1;
        partReady();
    });
}

void LogindScreenLock::findSession() {
    searching_ = true;
    // Each search has its own number, and replies carrying an older one are dropped. If the
    // watcher began search 1 before start() began search 2, a late answer to 1 can neither set the
    // session nor continue its own chain of lookups.
    const std::uint64_t search = ++search_;
    if (options_.sessionId.isEmpty())
        byProcess(search);
    else
        byId(search);
}

void LogindScreenLock::byId(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetSession"));
    call << options_.sessionId;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        if (auto path = objectPath(reply))
            found(*path);
        else
            byProcess(search);
    });
}

void LogindScreenLock::byProcess(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetSessionByPID"));
    call << options_.pid;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        if (auto path = objectPath(reply))
            found(*path);
        else
            byUser(search);
    });
}

// The last resort takes two calls: GetUser gives the user's object, whose Display property then
// names the session. The search number is checked after each, as another search may have begun in
// between.
void LogindScreenLock::byUser(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetUser"));
    call << options_.uid;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        auto user = objectPath(reply);
        if (!user) return notFound();
        QDBusMessage get = QDBusMessage::createMethodCall(
            login1, *user, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << userInterface << QStringLiteral("Display");
        callAsync(bus_, get, this, [this, search](const QDBusMessage& reply) {
            if (search != search_) return;
            if (isError(reply) || reply.signature() != QLatin1String("v")) return notFound();
            // Display is (session id, session path); "/" when the user has no display session.
            QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
            // A structure without a registered Qt type arrives as a QDBusArgument still to be
            // unpacked. Its type and signature are checked first, because the extraction below
            // relies on a string followed by an object path.
            if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return notFound();
            const auto arg = value.value<QDBusArgument>();
            if (arg.currentSignature() != QLatin1String("(so)")) return notFound();
            QString id;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> id >> path;
            arg.endStructure();
            if (path.path().isEmpty() || path.path() == QLatin1String("/")) return notFound();
            found(path.path());
        });
    });
}

// Does not complete the session's part of the start: that waits for onLockedHint() to see the
// property settled, so that ready does not run before the hint has been read, unless time runs
// out.
void LogindScreenLock::found(const QString& path) {
    searching_ = false;
    sessionPath_ = path;
    lockedHint_ = std::make_unique<DBusProperty>(bus_, login1, path, sessionInterface,
                                                 QStringLiteral("LockedHint"), [this] { onLockedHint(); });
}

// Without a session there is no hint to wait for, so its part is answered now. While sessionPath_
// is empty, a later registration of logind searches again.
void LogindScreenLock::notFound() {
    searching_ = false;
    sessionReady();
}

void LogindScreenLock::sessionReady() {
    // Every later hint change and every repeated search comes through here too; counting one twice
    // would end the start before the lockers have answered.
    if (sessionKnown_) return;
    sessionKnown_ = true;
    partReady();
}

void LogindScreenLock::partReady() {
    // The flag is tested before the decrement, so a part that answers after the time limit changes
    // nothing here.
    if (!starting_ || --waiting_ > 0) return;
    starting_ = false;
    // The state at start, not a change: locked when any says so.
    locked_ = hint_ || lockersSayLocked();
    auto ready = std::exchange(ready_, nullptr);
    if (ready) ready();
}

void LogindScreenLock::onLockedHint() {
    const auto& value = lockedHint_->value();
    // Unknown (logind gone, or a value of another type): keep what we knew.
    if (value && value->metaType() == QMetaType::fromType<bool>()) {
        hint_ = value->toBool();
        // Once true it stays true. If the hint goes from set to unset while a screen saver is
        // active, lockersSayLocked() is already false and the screen counts as unlocked.
        hintKept_ = hintKept_ || hint_;
        // A read that finds it unset (logind back, say) does not undo what a locker shows.
        if (!starting_) setLocked(hint_ || lockersSayLocked());
    }
    // Comes after the value is stored, since this may finish the start, and partReady() reads
    // hint_.
    if (lockedHint_->settled()) sessionReady();
}

bool LogindScreenLock::lockersSayLocked() const {
    return !hintKept_ && (savers_.active() || xscreensaver_.locked());
}

// Ignored during the start, because partReady() reads the lockers itself at its end. An empty
// `active` means that the source can no longer tell. If it alone showed the lock, lockLost is
// reported in place of unlocked; if another locker still shows one, nothing changes. hint_ needs
// no look here: as long as hintKept_ is false it has never been true.
void LogindScreenLock::onLocker(const std::string& source, std::optional<bool> active) {
    if (starting_ || hintKept_) return;
    const bool locked = lockersSayLocked();
    if (!active.has_value() && locked_ && !locked) {
        locked_ = false;
        if (events_.lockLost) events_.lockLost(source);
        return;
    }
    setLocked(locked);
}

void LogindScreenLock::setLocked(bool locked) {
    if (locked == locked_) return;
    // Stored before the handler runs, so that isScreenLocked() already gives the new state inside
    // it.
    locked_ = locked;
    fire(locked ? events_.locked : events_.unlocked);
}

// The argument is true before sleep and false after waking. Repeats are dropped, and so is a wake
// with no sleep seen before it, since asleep_ begins as false.
void LogindScreenLock::onPrepareForSleep(const QDBusMessage& signal) {
    if (signal.signature() != QLatin1String("b")) return;
    const bool sleeping = signal.arguments().at(0).toBool();
    if (sleeping == asleep_) return;
    asleep_ = sleeping;
    fire(sleeping ? events_.willSleep : events_.didWake);
}

// lockNow() compares these exact strings, so a name changed here must change there or in
// screenSaverServices too; otherwise that way is answered as missing.
std::vector<std::string> LogindScreenLock::lockWays() {
    return {"logind",       "loginctl",       "screen saver", "GNOME screen saver", "MATE screen saver",
            "xscreensaver", "xdg-screensaver"};
}

void LogindScreenLock::refreshLockers(std::function<void()> done) {
    // Shared by both copies of the callback, so `done` runs once, after the second of the two has
    // answered, in whichever order they do.
    auto left = std::make_shared<int>(2);
    auto one = [left, done = std::move(done)] {
        if (--*left == 0 && done) done();
    };
    savers_.refresh(one);
    xscreensaver_.refresh(one);
}

void LogindScreenLock::lockNow(const std::string& way, std::function<void(LockAnswer)> raw) {
    // A locker may refuse because the screen is locked already (xdg-screensaver with xscreensaver does):
    // the lockers are read again first, so that such a lock is seen before the refusal.
    auto answered = [this, raw = std::move(raw)](LockAnswer answer) {
        // Asked and missing are passed on at once; only a refusal waits for the lockers.
        if (answer.kind != LockAnswer::Kind::refused) return raw(std::move(answer));
        refreshLockers([raw, answer = std::move(answer)] { raw(answer); });
    };
    if (way == "logind") return lockSession(std::move(answered));
    if (way == "loginctl")
        return run(options_.loginctl, {QStringLiteral("lock-session")}, std::move(answered));
    for (const auto& saver : screenSaverServices)
        if (way == saver.way)
            return callScreenSaverLock(sessionBus_, QLatin1String(saver.name), QLatin1String(saver.path),
                                       this, std::move(answered));
    if (way == "xscreensaver") return lockXscreensaver(std::move(answered));
    if (way == "xdg-screensaver")
        return run(options_.xdgScreensaver, {QStringLiteral("lock")}, std::move(answered));
    answerMissing(this, std::move(answered));
}

void LogindScreenLock::lockSession(std::function<void(LockAnswer)> answered) {
    if (sessionPath_.isEmpty()) return answerMissing(this, std::move(answered));
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, sessionPath_, sessionInterface, QStringLiteral("Lock"));
    callAsync(bus_, call, this, [this, answered](const QDBusMessage& reply) {
        if (!isError(reply)) return answered({LockAnswer::Kind::asked, {}});
        // With logind itself out of reach the path is kept, as the error says nothing about the
        // session.
        if (serviceUnreachable(reply)) return answered({LockAnswer::Kind::missing, {}});
        // A session object that is gone (a new login kept this process running) is looked up again for the
        // next time.
        sessionPath_.clear();
        // The hint followed the old session object; found() makes a new one for the path it finds.
        // hint_ keeps its last value until then.
        lockedHint_.reset();
        if (!searching_) findSession();
        answered({LockAnswer::Kind::refused, errorText(reply).toStdString()});
    });
}

// Only while xscreensaver runs, looked for again now; a screen it has locked already needs nothing more.
void LogindScreenLock::lockXscreensaver(std::function<void(LockAnswer)> answered) {
    // The lambda is mutable so that the callback can be moved on into run().
    xscreensaver_.refresh([this, answered = std::move(answered)]() mutable {
        if (!xscreensaver_.running()) return answered({LockAnswer::Kind::missing, {}});
        if (xscreensaver_.locked()) return answered({LockAnswer::Kind::asked, {}});
        run(options_.xscreensaverCommand, {QStringLiteral("-lock")}, std::move(answered));
    });
}

void LogindScreenLock::run(const QString& program, const QStringList& arguments,
                           std::function<void(LockAnswer)> answered) {
    if (options_.launch) return options_.launch(program, arguments, std::move(answered));
    runLockProgram(this, program, arguments, std::move(answered));
}

} // namespace varnel::linux_platform
