/*
 * Follows whether the user's login session is locked and whether the machine sleeps, and locks the
 * session on request. start opens two parts side by side: the search for the logind session, whose
 * LockedHint is then watched, and the screen saver on the session bus; when both have reported,
 * the combined state is set and ready runs. Later reports go through setLocked, which passes on
 * changes only. Replies arrive asynchronously, so search_ numbers each search and a reply to an
 * older one is dropped.
 */
#include "services/linux/LogindScreenLock.h"

#include <unistd.h>
#include <utility>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>

#include "services/linux/DBusCall.h"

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

std::optional<QString> objectPath(const QDBusMessage& reply) {
    // The signature check also makes sure that there is an argument to read.
    if (isError(reply) || reply.signature() != QLatin1String("o")) return std::nullopt;
    return reply.arguments().at(0).value<QDBusObjectPath>().path();
}

void fire(const std::function<void()>& handler) {
    if (handler) handler();
}

} // namespace

LogindOptions LogindOptions::fromEnvironment() {
    LogindOptions options;
    options.sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    options.pid = quint32(::getpid());
    options.uid = quint32(::getuid());
    return options;
}

LogindScreenLock::LogindScreenLock(QDBusConnection systemBus, QDBusConnection sessionBus, LogindOptions options)
    : bus_(systemBus), options_(std::move(options)), watcher_(login1, bus_, QDBusServiceWatcher::WatchForRegistration),
      sleepSignal_(bus_, login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"),
                   [this](const QDBusMessage& m) { onPrepareForSleep(m); }),
      saver_(sessionBus, [this](bool active) { onScreenSaver(active); }) {
    // logind started after us: look for the session again.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (sessionPath_.isEmpty() && !searching_) findSession();
    });
}

LogindScreenLock::~LogindScreenLock() = default;

void LogindScreenLock::start(std::function<void()> ready) {
    starting_ = true;
    // The two parts are the session, through sessionReady, and the screen saver. The count is set
    // before either begins, as partReady ignores reports while starting_ is false.
    waiting_ = 2;
    ready_ = std::move(ready);
    findSession();
    saver_.start([this] { partReady(); });
}

void LogindScreenLock::findSession() {
    searching_ = true;
    // A new number makes pending replies of an earlier search fail their comparison with search_;
    // byId, byProcess and byUser hand the same number on.
    const std::uint64_t search = ++search_;
    // Each step falls back to the next when it fails: the session id, then the process, then the
    // user's display session.
    if (options_.sessionId.isEmpty()) byProcess(search);
    else byId(search);
}

void LogindScreenLock::byId(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetSession"));
    call << options_.sessionId;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        if (auto path = objectPath(reply)) found(*path);
        else byProcess(search);
    });
}

void LogindScreenLock::byProcess(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetSessionByPID"));
    call << options_.pid;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        if (auto path = objectPath(reply)) found(*path);
        else byUser(search);
    });
}

void LogindScreenLock::byUser(std::uint64_t search) {
    QDBusMessage call = managerCall(QStringLiteral("GetUser"));
    call << options_.uid;
    callAsync(bus_, call, this, [this, search](const QDBusMessage& reply) {
        if (search != search_) return;
        auto user = objectPath(reply);
        if (!user) return notFound();
        QDBusMessage get = QDBusMessage::createMethodCall(login1, *user, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << userInterface << QStringLiteral("Display");
        callAsync(bus_, get, this, [this, search](const QDBusMessage& reply) {
            if (search != search_) return;
            if (isError(reply) || reply.signature() != QLatin1String("v")) return notFound();
            // Display is (session id, session path); "/" when the user has no display session.
            QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
            // A structure inside a variant reaches us as a QDBusArgument still to be unpacked; its
            // signature is checked before anything is read from it.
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

void LogindScreenLock::found(const QString& path) {
    searching_ = false;
    sessionPath_ = path;
    // Finding the path does not yet make the session ready: that waits in onLockedHint until this
    // property has settled.
    lockedHint_ = std::make_unique<DBusProperty>(bus_, login1, path, sessionInterface, QStringLiteral("LockedHint"),
                                                 [this] { onLockedHint(); });
}

void LogindScreenLock::notFound() {
    searching_ = false;
    sessionReady();
}

void LogindScreenLock::sessionReady() {
    // Only the first outcome counts towards the start; a later search, after logind registers or a
    // lock fails, must not lower waiting_ again.
    if (sessionKnown_) return;
    sessionKnown_ = true;
    partReady();
}

// With hint_ and hintKept_ both false, an active screen saver makes the first state locked; with
// hintKept_ true and hint_ back to false it is unlocked, whatever the screen saver says. No event
// is fired for this first state.
void LogindScreenLock::partReady() {
    if (!starting_ || --waiting_ > 0) return;
    starting_ = false;
    // The state at start, not a change: locked when either says so.
    locked_ = hint_ || (!hintKept_ && saver_.active());
    auto ready = std::exchange(ready_, nullptr);
    if (ready) ready();
}

void LogindScreenLock::onLockedHint() {
    const auto& value = lockedHint_->value();
    // Unknown (logind gone, or a value of another type): keep what we knew.
    if (value && value->metaType() == QMetaType::fromType<bool>()) {
        hint_ = value->toBool();
        // From the first true on, the hint is known to be kept up and onScreenSaver no longer has
        // a say. A hint that has only been false proves nothing, since a desktop may never set it.
        hintKept_ = hintKept_ || hint_;
        // During the start the value is only stored, because partReady still has to join it with
        // the screen saver's.
        if (!starting_) setLocked(hint_);
    }
    // This comes after the value is stored, as sessionReady may finish the start and read hint_. A
    // settled property without a usable value counts too, so it does not hold up ready.
    if (lockedHint_->settled()) sessionReady();
}

void LogindScreenLock::onScreenSaver(bool active) {
    if (starting_ || hintKept_) return;
    setLocked(active);
}

void LogindScreenLock::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    fire(locked ? events_.locked : events_.unlocked);
}

void LogindScreenLock::onPrepareForSleep(const QDBusMessage& signal) {
    if (signal.signature() != QLatin1String("b")) return;
    const bool sleeping = signal.arguments().at(0).toBool();
    // logind announces true before sleep and false after it; a repeated value is dropped, so
    // willSleep and didWake take turns.
    if (sleeping == asleep_) return;
    asleep_ = sleeping;
    fire(sleeping ? events_.willSleep : events_.didWake);
}

void LogindScreenLock::lockNow() {
    if (sessionPath_.isEmpty()) return fallback();
    QDBusMessage call = QDBusMessage::createMethodCall(login1, sessionPath_, sessionInterface, QStringLiteral("Lock"));
    callAsync(bus_, call, this, [this](const QDBusMessage& reply) {
        if (!isError(reply)) return;
        // Never leave a lock undone: loginctl locks our session by its own means. A session object that
        // is gone (a new login kept this process running) is looked up again for the next time.
        fallback();
        // When logind itself cannot be reached, the path stays and no search begins. After any
        // other error the session is unknown, and lockNow goes straight to fallback until a search
        // finds one.
        if (serviceUnreachable(reply)) return;
        sessionPath_.clear();
        lockedHint_.reset();
        if (!searching_) findSession();
    });
}

void LogindScreenLock::fallback() {
    const QString& program = options_.fallbackProgram;
    const QStringList arguments{QStringLiteral("lock-session")};
    // An empty Failure means success; lockFailed hears of the fallback's failure, not of the Lock
    // call's.
    auto done = [this](Failure failure) {
        if (failure && events_.lockFailed) events_.lockFailed(*failure);
    };
    if (options_.launch) return options_.launch(program, arguments, done);
    run(program, arguments, done);
}

void LogindScreenLock::run(const QString& program, const QStringList& arguments, std::function<void(Failure)> done) {
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Goes before the failure text, without the folder: "/usr/bin/loginctl" gives "loginctl
    // lock-session".
    const std::string name = (program.section(QLatin1Char('/'), -1) + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')))
                                 .toStdString();
    auto finish = [process, name, done](Failure failure) {
        // With the connections cut, no later signal of this process can call done a second time.
        process->disconnect();
        process->deleteLater();
        done(failure ? std::optional(name + ": " + *failure) : std::nullopt);
    };
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
        // Only a failed start is handled here, because Qt then sends no finished signal; a crash
        // sends both and is reported by the handler below.
        if (error == QProcess::FailedToStart) finish(process->errorString().toStdString());
    });
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) return finish(std::nullopt);
        // Its own words when it has some, on one line, else how it ended.
        const QString said = QString::fromLocal8Bit(process->readAllStandardError().left(500))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 .join(QStringLiteral("; "))
                                 .trimmed();
        if (!said.isEmpty()) return finish(said.toStdString());
        finish(status == QProcess::NormalExit ? "exit status " + std::to_string(code) : std::string("crashed"));
    });
    process->start(program, arguments);
}

} // namespace varnel::linux_platform
