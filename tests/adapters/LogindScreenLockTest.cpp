// The screen lock and session events over python-dbusmock's systemd-logind on a private bus.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

#include "linux/LogindScreenLock.h"
#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {
namespace {

using linux_platform::LogindOptions;
using linux_platform::LogindScreenLock;

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
constexpr quint32 uid = 1000;

// The desktops' screen saver services, and the way each is asked for the lock.
const std::pair<QString, std::string> screenSavers[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), "screen saver"},
    {QStringLiteral("org.gnome.ScreenSaver"), "GNOME screen saver"},
    {QStringLiteral("org.mate.ScreenSaver"), "MATE screen saver"},
};

QString sessionPath(const QString& id) {
    return QStringLiteral("/org/freedesktop/login1/session/") + id;
}

class LogindScreenLockTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    bool startLogind() { return bus.start(login1, QStringLiteral("logind")); }
    void addSession(const QString& id) {
        ASSERT_EQ(bus.mock(login1, managerPath, QStringLiteral("AddSession"),
                           {id, QStringLiteral("seat0"), uid, QStringLiteral("user"), true})
                      .type(),
                  QDBusMessage::ReplyMessage);
    }
    void setLockedHint(const QString& id, bool locked) {
        bus.call(login1, sessionPath(id), sessionInterface, QStringLiteral("SetLockedHint"), {locked});
    }
    void prepareForSleep(bool sleeping) {
        bus.mock(login1, managerPath, QStringLiteral("EmitSignal"),
                 {managerInterface, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                  QVariantList{sleeping}});
    }
    // The lock as the program makes it, with the session named by `sessionId`. The lock programs are not
    // run unless `options` name programs of the test's own.
    void makeLock(const QString& sessionId, std::optional<LogindOptions> programs = std::nullopt) {
        LogindOptions options = programs.value_or(LogindOptions{});
        options.sessionId = sessionId;
        options.pid = 4242;
        options.uid = uid;
        if (!programs)
            options.launch = [this](const QString& program, const QStringList& args,
                                    std::function<void(LockAnswer)> answered) {
                launched.push_back(program.toStdString() + " " + args.join(QLatin1Char(' ')).toStdString());
                answered(launchAnswer);
            };
        lock = std::make_unique<LogindScreenLock>(bus.bus(), bus.bus(), options);
        lock->subscribe({[this] { events.push_back("locked"); }, [this] { events.push_back("unlocked"); },
                         [this] { events.push_back("sleep"); }, [this] { events.push_back("wake"); },
                         [this](const std::string& source) { events.push_back("lost " + source); }});
    }
    // Asks for the lock one way and waits for the answer: "asked", "missing" or "refused: WHY".
    // The answer also goes into `events`.
    std::string askBy(const std::string& way) {
        std::optional<std::string> said;
        lock->lockNow(way, [&](LockAnswer a) {
            said = a.kind == LockAnswer::Kind::asked     ? "asked"
                   : a.kind == LockAnswer::Kind::missing ? "missing"
                                                         : "refused: " + a.error;
            events.push_back(*said);
        });
        waitFor([&] { return said.has_value(); });
        return said.value_or("no answer");
    }
    // A desktop screen saver on the (session) bus, with GetActive and a SetActive that announces
    // ActiveChanged as the real ones do.
    void startScreenSaver(const QString& name, bool active) {
        const QString path = QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
        ASSERT_TRUE(bus.startObject(name, path, name));
        const QString set =
            QStringLiteral("self.active = args[0]; self.EmitSignal('%1', 'ActiveChanged', 'b', [args[0]])")
                .arg(name);
        for (const auto& [method, in, out, code] :
             {std::tuple{QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
                         QStringLiteral("ret = self.active")},
              std::tuple{QStringLiteral("SetActive"), QStringLiteral("b"), QString(), set}})
            ASSERT_EQ(bus.mock(name, path, QStringLiteral("AddMethod"), {name, method, in, out, code}).type(),
                      QDBusMessage::ReplyMessage);
        setScreenSaver(name, active);
    }
    void setScreenSaver(const QString& name, bool active) {
        const QString path = QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
        bus.call(name, path, name, QStringLiteral("SetActive"), {active});
    }
    bool started() {
        bool ready = false;
        lock->start([&] { ready = true; });
        return waitFor([&] { return ready; });
    }

    MockBus bus;
    std::unique_ptr<LogindScreenLock> lock;
    std::vector<std::string> events;
    std::vector<std::string> launched;
    LockAnswer launchAnswer; // how a program's run ends
};

TEST_F(LogindScreenLockTest, LockStateStartsFromTheSessionAndFollowsItsLockedHintOncePerChange) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    setLockedHint(QStringLiteral("c1"), true);
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    EXPECT_EQ(lock->sessionPath(), sessionPath(QStringLiteral("c1")));
    EXPECT_TRUE(lock->isScreenLocked());
    EXPECT_TRUE(events.empty()) << "the state at start is no event";

    setLockedHint(QStringLiteral("c1"), false);
    setLockedHint(QStringLiteral("c1"), false);
    setLockedHint(QStringLiteral("c1"), true);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    holdFor(300);
    EXPECT_EQ(events, (std::vector<std::string>{"unlocked", "locked"}));
    EXPECT_TRUE(lock->isScreenLocked());
}

TEST_F(LogindScreenLockTest, SessionIsFoundByProcessElseByTheUsersDisplay) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c2"));
    addSession(QStringLiteral("c3"));

    // No XDG_SESSION_ID and logind knows our process.
    bus.mock(login1, managerPath, QStringLiteral("AddMethod"),
             {managerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"),
              QStringLiteral("ret = '/org/freedesktop/login1/session/c2' if args[0] == 4242 else '/'")});
    makeLock(QString());
    ASSERT_TRUE(started());
    EXPECT_EQ(lock->sessionPath(), sessionPath(QStringLiteral("c2")));

    // Neither: the user's display session. (The template's own GetUser cannot take its argument.)
    bus.mock(login1, managerPath, QStringLiteral("AddMethod"),
             {managerInterface, QStringLiteral("GetUser"), QStringLiteral("u"), QStringLiteral("o"),
              QStringLiteral("ret = '/org/freedesktop/login1/user/%d' % args[0]")});
    bus.mock(login1, managerPath, QStringLiteral("AddMethod"),
             {managerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"),
              QStringLiteral("raise dbus.exceptions.DBusException('no session', "
                             "name='org.freedesktop.login1.NoSessionForPID')")});
    QDBusArgument display;
    display.beginStructure();
    display << QStringLiteral("c3") << QDBusObjectPath(sessionPath(QStringLiteral("c3")));
    display.endStructure();
    bus.setProperty(login1, QStringLiteral("/org/freedesktop/login1/user/1000"),
                    QStringLiteral("org.freedesktop.login1.User"), QStringLiteral("Display"),
                    QVariant::fromValue(display));
    makeLock(QString());
    ASSERT_TRUE(started());
    EXPECT_EQ(lock->sessionPath(), sessionPath(QStringLiteral("c3")));
    EXPECT_FALSE(lock->isScreenLocked());
}

// Each way of asking: logind's session, the two programs, and the screen saver services of the session bus,
// with what each answers when its service or program is there and when it is not.
TEST_F(LogindScreenLockTest, EachWayAsksItsOwnServiceAndSaysWhenItIsMissing) {
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    EXPECT_EQ(lock->lockWays(),
              (std::vector<std::string>{"logind", "loginctl", "screen saver", "GNOME screen saver",
                                        "MATE screen saver", "xscreensaver", "xdg-screensaver"}));
    // Nothing on the bus yet, and no X display for xscreensaver.
    for (const char* way :
         {"logind", "screen saver", "GNOME screen saver", "MATE screen saver", "xscreensaver", "no such way"})
        EXPECT_EQ(askBy(way), "missing") << way;

    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    EXPECT_EQ(askBy("logind"), "asked");
    EXPECT_EQ(bus.callCount(login1, sessionPath(QStringLiteral("c1")), QStringLiteral("Lock")), 1);

    for (const auto& [name, way] : screenSavers) {
        SCOPED_TRACE(way);
        const QString path = QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
        startScreenSaver(name, false);
        EXPECT_EQ(askBy(way), "missing") << "a service without Lock";
        bus.mock(name, path, QStringLiteral("AddMethod"),
                 {name, QStringLiteral("Lock"), QString(), QString(), QString()});
        EXPECT_EQ(askBy(way), "asked");
        EXPECT_EQ(bus.callCount(name, path, QStringLiteral("Lock")), 1);
        bus.mock(
            name, path, QStringLiteral("AddMethod"),
            {name, QStringLiteral("Lock"), QString(), QString(),
             QStringLiteral(
                 "raise dbus.exceptions.DBusException('inhibited', name='org.example.Error.Inhibited')")});
        EXPECT_EQ(askBy(way), "refused: inhibited");
        ASSERT_TRUE(bus.stop(name));
    }

    for (const auto& [way, program] : {std::pair{"loginctl", "/usr/bin/loginctl lock-session"},
                                       std::pair{"xdg-screensaver", "/usr/bin/xdg-screensaver lock"}}) {
        launched.clear();
        launchAnswer = {LockAnswer::Kind::refused, "no session"};
        EXPECT_EQ(askBy(way), "refused: no session");
        EXPECT_EQ(launched, std::vector<std::string>{program});
    }
}

// The programs run as real child processes: not there, failing with their own words or an exit status, or
// doing their work.
TEST_F(LogindScreenLockTest, AProgramsAnswerComesFromHowItEnded) {
    TempDir dir;
    auto script = [&](const char* name, const char* text) {
        const auto file = dir.path() / name;
        writeFile(file, text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    };
    const struct {
        std::filesystem::path program;
        std::string answer;
    } cases[] = {
        {script("locker", "#!/bin/sh\necho \"first line\" >&2\necho \"no session: $1\" >&2\nexit 3\n"),
         "refused: first line; no session: lock"},
        {script("silent", "#!/bin/sh\nexit 4\n"), "refused: exit status 4"},
        {script("works", "#!/bin/sh\nexit 0\n"), "asked"},
        {dir.path() / "missing", "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.string());
        LogindOptions options;
        options.uid = uid;
        options.xdgScreensaver = QString::fromStdString(c.program.string());
        lock = std::make_unique<LogindScreenLock>(bus.bus(), bus.bus(), options);
        EXPECT_EQ(askBy("xdg-screensaver"), c.answer);
    }
}

TEST_F(LogindScreenLockTest, ARefusedSessionLockLooksTheSessionUpAgain) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    // The session ends while we keep running, and a new one with the same id comes.
    bus.mock(login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("RemoveObject"),
             {QVariant::fromValue(QDBusObjectPath(sessionPath(QStringLiteral("c1"))))});

    EXPECT_TRUE(askBy("logind").starts_with("refused: "));
    addSession(QStringLiteral("c1"));
    ASSERT_TRUE(waitFor([&] { return lock->sessionPath() == sessionPath(QStringLiteral("c1")); }));
    EXPECT_EQ(askBy("logind"), "asked");
    EXPECT_EQ(bus.callCount(login1, sessionPath(QStringLiteral("c1")), QStringLiteral("Lock")), 1);

    // logind gone altogether: the way is missing.
    ASSERT_TRUE(bus.stop(login1));
    EXPECT_EQ(askBy("logind"), "missing");
}

// Lockers that never set LockedHint still announce the desktop's screen saver: its ActiveChanged then
// reports lock and unlock, so that after our own lock the unlock is seen and later locks happen; an unset
// LockedHint read meanwhile changes nothing.
TEST_F(LogindScreenLockTest, ALockerWithoutLockedHintIsFollowedThroughTheScreenSaver) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    for (const auto& [name, way] : screenSavers) {
        SCOPED_TRACE(way);
        events.clear();
        startScreenSaver(name, true);
        makeLock(QStringLiteral("c1"));
        ASSERT_TRUE(started());
        EXPECT_TRUE(lock->isScreenLocked()) << "the screen saver is active at start";
        // A LockedHint that this locker never sets says nothing of its lock.
        setLockedHint(QStringLiteral("c1"), false);

        setScreenSaver(name, false);
        setScreenSaver(name, true);
        ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
        holdFor(300);
        EXPECT_EQ(events, (std::vector<std::string>{"unlocked", "locked"}));
        EXPECT_TRUE(lock->isScreenLocked());
        lock.reset();
        ASSERT_TRUE(bus.stop(name));
    }
}

// Once the session's LockedHint has been seen set, the locker keeps it: a screen saver that is active on
// a blank screen that is not locked must not count as a lock, or a walk-away would find the screen
// "locked" and leave it open.
TEST_F(LogindScreenLockTest, OnceLockedHintIsKeptTheScreenSaverNoLongerCounts) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    startScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), false);
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());

    // Both report the same lock and unlock: each change once.
    setScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true);
    setLockedHint(QStringLiteral("c1"), true);
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    setLockedHint(QStringLiteral("c1"), false);
    setScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), false);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));

    setScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true); // blanked, not locked
    holdFor(500);
    EXPECT_EQ(events, (std::vector<std::string>{"locked", "unlocked"}));
    EXPECT_FALSE(lock->isScreenLocked());
}

TEST_F(LogindScreenLockTest, SleepAndWakeComeFromPrepareForSleepOncePerChange) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());

    prepareForSleep(true);
    prepareForSleep(true);
    prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    holdFor(300);
    EXPECT_EQ(events, (std::vector<std::string>{"sleep", "wake"}));
}

TEST_F(LogindScreenLockTest, LookAlikeSignalsFromAnotherSenderAreIgnored) {
    ASSERT_TRUE(startLogind());
    addSession(QStringLiteral("c1"));
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());

    // The test's own connection is not logind, whatever path and interface it claims.
    QDBusMessage sleep =
        QDBusMessage::createSignal(managerPath, managerInterface, QStringLiteral("PrepareForSleep"));
    sleep << true;
    ASSERT_TRUE(bus.control().send(sleep));
    QDBusMessage hint = QDBusMessage::createSignal(sessionPath(QStringLiteral("c1")),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
    hint << sessionInterface << QVariantMap{{QStringLiteral("LockedHint"), true}} << QStringList{};
    ASSERT_TRUE(bus.control().send(hint));
    holdFor(500);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(lock->isScreenLocked());

    // The real ones still count.
    setLockedHint(QStringLiteral("c1"), true);
    prepareForSleep(true);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"locked", "sleep"}));
}

// Start-up never starts a screen saver that is only activatable (GNOME's helper, outside GNOME, starts and
// leaves the bus at once without answering), and never waits long for one that does not answer.
TEST_F(LogindScreenLockTest, StartUpNeitherStartsAHelperNorWaitsForOne) {
    TempDir dir;
    const auto marker = dir.path() / "started";
    const auto helper = dir.path() / "helper";
    writeFile(helper, "#!/bin/sh\ntouch '" + marker.string() +
                          "'\nexec /usr/bin/python3 -c 'import dbus, os; "
                          "dbus.bus.BusConnection(os.environ[\"DBUS_STARTER_ADDRESS\"]).request_name("
                          "\"org.gnome.ScreenSaver\")'\n");
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    ASSERT_TRUE(
        bus.addActivatable(QStringLiteral("org.gnome.ScreenSaver"), QString::fromStdString(helper.string())));
    startScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), false);
    const QString mate = QStringLiteral("org.mate.ScreenSaver");
    ASSERT_TRUE(bus.startObject(mate, QStringLiteral("/org/mate/ScreenSaver"), mate));
    bus.mock(mate, QStringLiteral("/org/mate/ScreenSaver"), QStringLiteral("AddMethod"),
             {mate, QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
              QStringLiteral("__import__('time').sleep(60)")});

    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    EXPECT_FALSE(std::filesystem::exists(marker)) << "reading the state started GNOME's helper";
    setScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true);
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"locked"});
}

// A locker that leaves the bus while it alone showed the screen locked took the lock with it; one that leaves
// while another still shows it, or while it showed nothing, changes nothing.
TEST_F(LogindScreenLockTest, ALockerThatLeavesAloneWithTheLockLosesIt) {
    for (const auto& [name, way] : screenSavers)
        startScreenSaver(name, name != QLatin1String("org.mate.ScreenSaver"));
    makeLock(QStringLiteral("c1"));
    ASSERT_TRUE(started());
    EXPECT_TRUE(lock->isScreenLocked());

    ASSERT_TRUE(bus.stop(QStringLiteral("org.mate.ScreenSaver")));
    ASSERT_TRUE(bus.stop(QStringLiteral("org.gnome.ScreenSaver")));
    holdFor(300);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(bus.stop(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"lost screen saver"});
    EXPECT_FALSE(lock->isScreenLocked());
}

// xscreensaver, through a stand-in for its command: its state is read with -time and followed through
// -watch; it locks with -lock while it runs, and is missing otherwise; when it ends with the screen locked
// (which -watch does not tell), the lock is lost; a refusal by another way reads it again first, so that a
// lock already there is seen.
TEST_F(LogindScreenLockTest, XscreensaverIsFollowedThroughItsCommand) {
    TempDir dir;
    const std::string d = dir.path().string();
    auto script = [&](const char* name, const std::string& text) {
        const auto file = dir.path() / name;
        writeFile(file, "#!/bin/sh\nd='" + d + "'\n" + text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return QString::fromStdString(file.string());
    };
    LogindOptions programs;
    programs.xDisplay = true;
    programs.xscreensaverCommand = script("xscreensaver-command", R"(case "$1" in
-time) [ -f "$d/state" ] || { echo "no screensaver is running" >&2; exit 1; }
       echo "XScreenSaver 6.06: screen $(cat "$d/state") since Fri Dec 18 12:00:00 2026" ;;
-watch) echo $$ > "$d/watch.pid"; exec tail -n +1 -F "$d/events" ;;
-lock) echo locked > "$d/state"; echo "LOCK Fri Dec 18 12:00:01 2026" >> "$d/events" ;;
esac
)");
    programs.xdgScreensaver = script("xdg-screensaver", "exit 4\n");
    const auto append = [&](const std::string& line) {
        std::ofstream(dir.path() / "events", std::ios::app) << line << "\n";
    };
    writeFile(dir.path() / "state", "non-blanked\n");
    writeFile(dir.path() / "events", "");

    makeLock(QStringLiteral("c1"), programs);
    ASSERT_TRUE(started());
    EXPECT_FALSE(lock->isScreenLocked());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir.path() / "watch.pid"); }));

    EXPECT_EQ(askBy("xscreensaver"), "asked");
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(std::count(events.begin(), events.end(), "locked"), 1);
    events.clear();
    append("UNBLANK Fri Dec 18 12:01:00 2026");
    append("BLANK Fri Dec 18 12:02:00 2026"); // blanked, not locked
    append("LOCK Fri Dec 18 12:03:00 2026");
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"unlocked", "locked"}));

    // xscreensaver ends with the screen locked; -watch says nothing of it.
    events.clear();
    std::filesystem::remove(dir.path() / "state");
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"lost xscreensaver"});
    EXPECT_EQ(askBy("xscreensaver"), "missing");

    // It comes back and locks before we hear of it; xdg-screensaver refuses as it does then.
    writeFile(dir.path() / "state", "locked\n");
    events.clear();
    EXPECT_EQ(askBy("xdg-screensaver"), "refused: exit status 4");
    EXPECT_EQ(events, (std::vector<std::string>{"locked", "refused: exit status 4"}));
}

} // namespace
} // namespace varnel::test
