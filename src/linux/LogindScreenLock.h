#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>

#include "engine/Platform.h"
#include "linux/DBusProperty.h"
#include "linux/DBusSignal.h"
#include "linux/ScreenSaverWatch.h"
#include "linux/XScreensaverWatch.h"

namespace varnel::linux_platform {

struct LogindOptions {
    // The session named by XDG_SESSION_ID; empty when unset.
    QString sessionId;
    quint32 pid = 0;
    quint32 uid = 0;
    // The programs that ask for the lock by their own means.
    QString loginctl = QStringLiteral("/usr/bin/loginctl");
    QString xdgScreensaver = QStringLiteral("/usr/bin/xdg-screensaver");
    QString xscreensaverCommand = QStringLiteral("/usr/bin/xscreensaver-command");
    // An X11 session, with a display to follow xscreensaver on.
    bool xDisplay = false;
    // Runs a program without waiting for it; `answered` later tells how that went. When unset, the program
    // is run as a child process (`runLockProgram`).
    std::function<void(const QString& program, const QStringList& arguments,
                       std::function<void(LockAnswer)> answered)>
        launch;

    static LogindOptions fromEnvironment();
};

// The session's screen lock through systemd-logind. Our session is the one XDG_SESSION_ID names, else
// the one logind gives for our process, else the user's display session. Lock and unlock come from the
// session's LockedHint, which most desktops' lockers keep, and from the lockers that never set it: the
// desktop's screen savers on the session bus (ScreenSaverWatch) and xscreensaver (XScreensaverWatch).
// Any of those counts until LockedHint has once been seen set in this run; from then on it alone counts,
// since a screen saver may also be active on a blank screen that is not locked. A locker that leaves while
// it alone showed the screen locked has taken its lock with it: that is reported as a lost lock. Sleep
// and wake come from PrepareForSleep. Each real change is reported once. The lock is asked for in seven
// ways: the session's Lock, loginctl, the three screen saver services, xscreensaver and xdg-screensaver.
class LogindScreenLock final : public QObject, public ScreenLock {
  public:
    LogindScreenLock(QDBusConnection systemBus, QDBusConnection sessionBus, LogindOptions options);
    ~LogindScreenLock() override;

    // Finds the session and reads its lock state and the lockers'; `ready` runs once all are known, or
    // known to be unavailable, and at the latest after a few seconds. Nothing here waits.
    void start(std::function<void()> ready);

    std::vector<std::string> lockWays() override;
    void lockNow(const std::string& way, std::function<void(LockAnswer)> answered) override;
    bool isScreenLocked() override { return locked_; }
    void subscribe(SessionEvents events) override { events_ = std::move(events); }

    // The session's object path; empty while none is known.
    const QString& sessionPath() const { return sessionPath_; }

  private:
    void findSession();
    void byId(std::uint64_t search);
    void byProcess(std::uint64_t search);
    void byUser(std::uint64_t search);
    void found(const QString& path);
    void notFound();
    void sessionReady();
    void partReady();
    void onLockedHint();
    void onLocker(const std::string& source, std::optional<bool> active);
    bool lockersSayLocked() const;
    void setLocked(bool locked);
    // Reads the lockers again, then runs `done`.
    void refreshLockers(std::function<void()> done);
    void onPrepareForSleep(const QDBusMessage& signal);
    void lockSession(std::function<void(LockAnswer)> answered);
    void lockXscreensaver(std::function<void(LockAnswer)> answered);
    void run(const QString& program, const QStringList& arguments, std::function<void(LockAnswer)> answered);

    QDBusConnection bus_;
    QDBusConnection sessionBus_;
    LogindOptions options_;
    QDBusServiceWatcher watcher_;
    DBusSignal sleepSignal_;
    std::unique_ptr<DBusProperty> lockedHint_;
    ScreenSaverWatch savers_;
    XScreensaverWatch xscreensaver_;
    QString sessionPath_;
    bool starting_ = false;
    int waiting_ = 0; // parts of the start still to answer: the session, the screen savers, xscreensaver
    bool sessionKnown_ = false; // the session's part of the start has answered
    bool searching_ = false;
    std::uint64_t search_ = 0;
    bool hint_ = false;     // the session's LockedHint, as last read
    bool hintKept_ = false; // LockedHint has been seen set: the locker keeps it
    bool locked_ = false;
    bool asleep_ = false;
    std::function<void()> ready_;
    SessionEvents events_;
};

} // namespace varnel::linux_platform
