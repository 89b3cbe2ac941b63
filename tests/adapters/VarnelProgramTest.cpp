// The varnel program end to end: BlueZ and logind stand-ins on a private system bus, a stored settings
// record with one watched phone, and the phone walking away.

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/DeskPhone.h"
#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {
namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The Notify calls that the stand-in notification service got with this title.
std::vector<QVariantList> notificationsTitled(MockBus& bus, const QString& title) {
    std::vector<QVariantList> found;
    for (const QVariantList& args :
         bus.calls(QStringLiteral("org.freedesktop.Notifications"),
                   QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("Notify"))
             .value_or(std::vector<QVariantList>{}))
        if (args.size() == 8 && args[3].toString() == title) found.push_back(args);
    return found;
}

// A process environment whose files all live in `home`, with no D-Bus services at all, started by hand.
QProcessEnvironment withoutServices(const TempDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString noBus =
        QStringLiteral("unix:path=") + QString::fromStdString((home.path() / "no-bus").string());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home.path() / "config").string()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       QString::fromStdString((home.path() / "state").string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString((home.path() / "run").string()));
    environment.remove(QStringLiteral("VARNEL_AGENT"));
    environment.remove(QStringLiteral("XPC_SERVICE_NAME"));
    return environment;
}

// The same, with the stand-in services' private bus as both the system and the session bus (no user
// manager there), in logind's session c1.
QProcessEnvironment onTheBus(const TempDir& home, const MockBus& bus) {
    QProcessEnvironment environment = withoutServices(home);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("c1"));
    return environment;
}

// An empty home with the runtime folder a session always has (the toolkit would make one otherwise); what
// it holds.
std::set<std::string> sessionHome(const TempDir& home) {
    std::filesystem::create_directories(home.path() / "run");
    return home.tree();
}

// The program started in `home` without services, its messages dropped.
void startQuietly(QProcess& varnel, const TempDir& home, const QStringList& arguments) {
    varnel.setProcessEnvironment(withoutServices(home));
    varnel.setStandardErrorFile(QProcess::nullDevice());
    varnel.start(QStringLiteral(VARNEL_PROGRAM), arguments);
}

// The phone advertises twice a second while the program scans: near until it has been connected for a
// while, then far.
class WalkingAway {
  public:
    WalkingAway(DeskPhone& phone, std::filesystem::path logFile) {
        QObject::connect(&advertiser_, &QTimer::timeout, [this, &phone, logFile] {
            const auto log = lines(logFile);
            if (!contains(log, "Scanning on")) return;
            if (!sinceConnected_.isValid() && contains(log, "Connected Work iPhone")) sinceConnected_.start();
            phone.advertise(sinceConnected_.isValid() && sinceConnected_.elapsed() > 6000 ? -95 : -55);
        });
        advertiser_.start(500);
    }

  private:
    QElapsedTimer sinceConnected_;
    QTimer advertiser_;
};

TEST(VarnelProgramTest, AWatchedPhoneThatWalksAwayLocksTheSession) {
    MockBus bus;
    ASSERT_TRUE(bus.ok()) << "no private dbus-daemon";
    DeskPhone phone(bus);
    ASSERT_TRUE(phone.ok());
    // The settings as a previous run stored them: the phone watched at -70 dBm and 5 s.
    TempDir home;
    ASSERT_TRUE(DeskPhone::storeWatched(home.path() / "config", -70, 5));
    const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";

    QProcess varnel;
    QProcessEnvironment environment = onTheBus(home, bus);
    varnel.setProcessEnvironment(environment);
    varnel.setProcessChannelMode(QProcess::ForwardedChannels);
    varnel.start(QStringLiteral(VARNEL_PROGRAM), {});
    ASSERT_TRUE(varnel.waitForStarted(10000));

    auto walking = std::make_unique<WalkingAway>(phone, logFile);

    std::vector<std::string> atLock;
    const bool locked = waitFor(
        [&] {
            if (atLock.empty() && contains(lines(logFile), "LOCK: ")) atLock = lines(logFile);
            return !atLock.empty() && bus.callCount(login1, sessionPath, QStringLiteral("Lock")) >= 1;
        },
        90000);
    walking.reset();
    varnel.terminate();
    const bool ended = varnel.waitForFinished(20000);

    const auto log = lines(logFile);
    std::string all;
    for (const auto& l : log)
        all += l + "\n";
    ASSERT_TRUE(locked) << all;
    ASSERT_FALSE(atLock.empty());
    EXPECT_NE(atLock.back().find("LOCK: Work iPhone away 5 s (location Desk)"), std::string::npos) << all;
    EXPECT_TRUE(contains(log, "Link RSSI unavailable: "))
        << "without a controller, readings come from advertisements";
    EXPECT_TRUE(ended);
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnel.exitCode(), 0);
}

// The wall clock set an hour back (by hand, or by a time server) just as the phone leaves: the lock still
// comes the delay after the leaving, not an hour later. libfaketime sets the program's wall clock from a
// file and leaves its monotonic clocks alone.
TEST(VarnelProgramTest, TheWallClockSetBackAsThePhoneLeavesChangesNothing) {
    const std::filesystem::path faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    ASSERT_TRUE(std::filesystem::exists(faketime)) << "libfaketime is not installed";
    MockBus bus;
    ASSERT_TRUE(bus.ok()) << "no private dbus-daemon";
    DeskPhone phone(bus);
    ASSERT_TRUE(phone.ok());
    TempDir home;
    ASSERT_TRUE(DeskPhone::storeWatched(home.path() / "config", -70, 5));
    const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";
    const auto clockFile = home.path() / "wall-clock";
    std::ofstream(clockFile) << "+0\n";

    QProcess varnel;
    QProcessEnvironment environment = onTheBus(home, bus);
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(faketime.string()));
    environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), QString::fromStdString(clockFile.string()));
    environment.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // In the sanitizer build the preloaded library comes before AddressSanitizer's runtime, which is fine.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? asan : asan + QLatin1Char(':')) +
                                                           QStringLiteral("verify_asan_link_order=0"));
    varnel.setProcessEnvironment(environment);
    varnel.setProcessChannelMode(QProcess::ForwardedChannels);
    varnel.start(QStringLiteral(VARNEL_PROGRAM), {});
    ASSERT_TRUE(varnel.waitForStarted(10000));

    auto walking = std::make_unique<WalkingAway>(phone, logFile);
    const bool left = waitFor([&] { return contains(lines(logFile), "Work iPhone leaving"); }, 90000);
    if (left) std::ofstream(clockFile) << "-1h\n";
    // Far longer than the 5 s delay, far shorter than the hour.
    const bool locked =
        left &&
        waitFor([&] { return bus.callCount(login1, sessionPath, QStringLiteral("Lock")) >= 1; }, 60000);
    walking.reset();
    varnel.terminate();
    EXPECT_TRUE(varnel.waitForFinished(20000));

    const auto log = lines(logFile);
    std::string all;
    for (const auto& l : log)
        all += l + "\n";
    ASSERT_TRUE(left) << all;
    ASSERT_TRUE(locked) << all;
    // The log's time stamps went back with the clock.
    const auto leaving = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Work iPhone leaving") != std::string::npos;
    });
    const auto lock = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.find("LOCK: Work iPhone away 5 s") != std::string::npos;
    });
    ASSERT_NE(lock, log.end()) << all;
    EXPECT_LT(lock->substr(0, 19), leaving->substr(0, 19)) << all;
}

// The program walked away from on a desktop whose logind takes the lock and never sets LockedHint, with a
// screen saver on the session bus that locks when asked or not, and a notification service.
class UnconfirmedLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << "no private dbus-daemon";
        ASSERT_TRUE(phone.ok());
        ASSERT_TRUE(bus.start(login1, QStringLiteral("logind")));
        ASSERT_EQ(bus.mock(login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("AddSession"),
                           {QStringLiteral("c1"), QStringLiteral("seat0"), quint32(1000),
                            QStringLiteral("user"), true})
                      .type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_TRUE(bus.start(notifications, QStringLiteral("notification_daemon")));
        ASSERT_TRUE(DeskPhone::storeWatched(home.path() / "config", -70, 5));
    }
    // The desktop's screen saver: announces ActiveChanged when its state changes, and on Lock becomes
    // active when `locks`.
    void startScreenSaver(bool locks) {
        ASSERT_TRUE(bus.startObject(saver, saverPath, saver));
        const QString set =
            QStringLiteral("self.active = args[0]; self.EmitSignal('%1', 'ActiveChanged', 'b', [args[0]])")
                .arg(saver);
        const QString lock =
            locks ? QStringLiteral("self.active = True; self.EmitSignal('%1', 'ActiveChanged', 'b', [True])")
                        .arg(saver)
                  : QString();
        for (const auto& [method, in, out, code] :
             {std::tuple{QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
                         QStringLiteral("ret = self.active")},
              std::tuple{QStringLiteral("SetActive"), QStringLiteral("b"), QString(), set},
              std::tuple{QStringLiteral("Lock"), QString(), QString(), lock}})
            ASSERT_EQ(bus.mock(saver, saverPath, QStringLiteral("AddMethod"), {saver, method, in, out, code})
                          .type(),
                      QDBusMessage::ReplyMessage);
        bus.call(saver, saverPath, saver, QStringLiteral("SetActive"), {false});
    }
    // Runs the program while the phone walks away, until the log holds `line` or `ms` have passed; the log.
    std::vector<std::string> walkAwayUntil(const std::string& line, int ms) {
        const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";
        QProcess varnel;
        varnel.setProcessEnvironment(onTheBus(home, bus));
        varnel.setProcessChannelMode(QProcess::ForwardedChannels);
        varnel.start(QStringLiteral(VARNEL_PROGRAM), {});
        EXPECT_TRUE(varnel.waitForStarted(10000));
        {
            WalkingAway walking(phone, logFile);
            waitFor([&] { return contains(lines(logFile), line); }, ms);
        }
        varnel.terminate();
        EXPECT_TRUE(varnel.waitForFinished(20000));
        return lines(logFile);
    }
    // The notifications titled "Your screen is not locked" (without a tray the program also says how to
    // reach it).
    std::vector<QVariantList> notLocked() {
        return notificationsTitled(bus, QStringLiteral("Your screen is not locked"));
    }
    static std::string all(const std::vector<std::string>& log) {
        std::string text;
        for (const auto& l : log)
            text += l + "\n";
        return text;
    }

    const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
    const QString saverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    MockBus bus;
    DeskPhone phone{bus};
    TempDir home;
};

TEST_F(UnconfirmedLock, TheScreenSaverLocksWhenLogindDoesNot) {
    startScreenSaver(true);
    const auto log = walkAwayUntil("Screen locked", 90000);
    ASSERT_TRUE(contains(log, "Screen locked")) << all(log);
    EXPECT_TRUE(contains(log, "Lock not confirmed in 5 s (logind)")) << all(log);
    EXPECT_EQ(bus.callCount(saver, saverPath, QStringLiteral("Lock")), 1);
    EXPECT_FALSE(contains(log, "Lock failed")) << all(log);
    EXPECT_TRUE(notLocked().empty());
}

TEST_F(UnconfirmedLock, WhenNothingLocksTheUserIsTold) {
    startScreenSaver(false);
    const auto log = walkAwayUntil("Lock failed: not confirmed by any way", 120000);
    ASSERT_TRUE(contains(log, "Lock failed: not confirmed by any way")) << all(log);
    EXPECT_TRUE(contains(log, "Lock not confirmed in 5 s (logind)")) << all(log);
    EXPECT_TRUE(contains(log, "Lock not confirmed in 5 s (screen saver)")) << all(log);
    EXPECT_FALSE(contains(log, "Screen locked")) << all(log);
    const auto sent = notLocked();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantList& notify = sent.front();
    EXPECT_EQ(notify[0].toString(), QStringLiteral("Varnel"));
    EXPECT_TRUE(notify[4].toString().contains(QStringLiteral("Work iPhone")))
        << notify[4].toString().toStdString();
    const QVariantMap hints = qdbus_cast<QVariantMap>(notify[6]);
    EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 2) << "critical";
}

// The heads-up halfway through the 5 s delay, withdrawn as the lock is asked for. It says the time left
// when it is shown: 3 s, or less on a machine slow enough to check late.
TEST_F(UnconfirmedLock, AHeadsUpComesHalfwayAndGoesWithTheLock) {
    ASSERT_TRUE(DeskPhone::storeWatched(home.path() / "config", -70, 5, true));
    startScreenSaver(true);
    const auto log = walkAwayUntil("Screen locked", 90000);
    ASSERT_TRUE(contains(log, "Screen locked")) << all(log);
    const std::string said = "Warned: Work iPhone away, locking in ";
    const auto warned = std::find_if(log.begin(), log.end(),
                                     [&](const std::string& l) { return l.find(said) != std::string::npos; });
    const auto lock = std::find_if(
        log.begin(), log.end(), [](const std::string& l) { return l.find("LOCK: ") != std::string::npos; });
    ASSERT_NE(warned, log.end()) << all(log);
    EXPECT_LT(warned, lock);
    const std::string left = warned->substr(warned->find(said) + said.size());
    EXPECT_TRUE(left == "3 s" || left == "2 s" || left == "1 s") << left;
    const auto sent = notificationsTitled(bus, QStringLiteral("Locking in ") + QString::fromStdString(left));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front()[4].toString(), QStringLiteral("Work iPhone is away"));
    EXPECT_EQ(qdbus_cast<QVariantMap>(sent.front()[6]).value(QStringLiteral("urgency")).toInt(), 1);
    const auto closed = bus.calls(notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                  QStringLiteral("CloseNotification"));
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->size(), 1u);
    EXPECT_NE(closed->front().value(0).toUInt(), 0u);
}

TEST(VarnelProgramTest, CommandLine) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString printed; // the start of standard output
    };
    const Case cases[] = {
        {{QStringLiteral("--takeover"), QStringLiteral("--nope")}, 2, {}}, // unknown
        {{QStringLiteral("--snapshot"), QStringLiteral("shots"), QStringLiteral("more")}, 2, {}},
        {{QStringLiteral("--help")}, 0, QStringLiteral("usage: varnel [--takeover]")},
        {{QStringLiteral("--takeover"), QStringLiteral("-h")},
         0,
         QStringLiteral("usage: varnel [--takeover]")},
        {{QStringLiteral("--version")}, 0, QStringLiteral("varnel 1.0.0 (build 1)\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        TempDir home;
        const auto before = sessionHome(home);
        QProcess varnel;
        startQuietly(varnel, home, c.arguments);
        ASSERT_TRUE(varnel.waitForFinished(30000));
        EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(varnel.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(varnel.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(c.printed) && (c.printed.isEmpty() == out.isEmpty())) << out.toStdString();
        if (c.arguments.contains(QStringLiteral("--help"))) {
            const auto settings = home.path() / "config" / "tolvane.varnel" / "settings.v1";
            const auto log = home.path() / "state" / "varnel" / "Varnel.log";
            EXPECT_TRUE(out.contains(QString::fromStdString("Settings: " + settings.string())) &&
                        out.contains(QString::fromStdString("Activity log: " + log.string())))
                << out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("iPhone, Apple Watch, AirPods, iPad")));
        }
        EXPECT_EQ(home.tree(), before) << "nothing written";
    }
}

// An activity log that cannot be written (here a folder in its place): the program says so once on
// standard error and once in a notification, with the reason, and runs on.
TEST(VarnelProgramTest, ALogThatCannotBeWrittenIsSaidOnce) {
    MockBus bus;
    ASSERT_TRUE(bus.ok()) << "no private dbus-daemon";
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    ASSERT_TRUE(bus.start(notifications, QStringLiteral("notification_daemon")));
    TempDir home;
    const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";
    std::filesystem::create_directories(logFile / "inside");
    auto told = [&] {
        return notificationsTitled(bus, QStringLiteral("Varnel cannot write its activity log"));
    };

    QProcess varnel;
    QProcessEnvironment environment = withoutServices(home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    varnel.setProcessEnvironment(environment);
    varnel.start(QStringLiteral(VARNEL_PROGRAM), {});
    ASSERT_TRUE(varnel.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] { return !told().empty(); }, 20000));
    // Its first ticks bring more lines, each of them dropped as well.
    waitFor([] { return false; }, 3000);
    varnel.terminate();
    ASSERT_TRUE(varnel.waitForFinished(20000));
    EXPECT_EQ(varnel.exitCode(), 0);

    const QString errors = QString::fromUtf8(varnel.readAllStandardError());
    EXPECT_EQ(errors.count(QStringLiteral("cannot write the activity log")), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Varnel.log: Is a directory"))) << errors.toStdString();
    const auto sent = told();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent.front()[4].toString().contains(QStringLiteral("Is a directory")));
    EXPECT_TRUE(std::filesystem::is_directory(logFile / "inside"));
}

// "--snapshot" with no folder after it: the program runs as usual but stores and logs nothing.
TEST(VarnelProgramTest, ScreenshotFlagAloneRunsButStoresNothing) {
    TempDir home;
    const auto before = sessionHome(home);
    QProcess varnel;
    startQuietly(varnel, home, {QStringLiteral("--snapshot")});
    // Well past the engine's start (3 s at most without services) and its first ticks.
    EXPECT_FALSE(varnel.waitForFinished(6000));
    EXPECT_EQ(varnel.state(), QProcess::Running);
    varnel.terminate();
    ASSERT_TRUE(varnel.waitForFinished(20000));
    EXPECT_EQ(varnel.exitCode(), 0);
    EXPECT_EQ(home.tree(), before) << "nothing written";
}

// Screenshot mode in an empty home: the fourteen images and the marker in the folder, drawn from the demo
// data, and nothing else written. It has no settings window to open.
TEST(VarnelProgramTest, ScreenshotMode) {
    TempDir home;
    auto expected = sessionHome(home);
    const auto shots = home.path() / "shots";
    QProcess varnel;
    startQuietly(
        varnel, home,
        {QStringLiteral("--settings"), QStringLiteral("--snapshot"), QString::fromStdString(shots.string())});
    ASSERT_TRUE(varnel.waitForFinished(60000));
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnel.exitCode(), 0);

    const char* prefixes[] = {"panel",          "panel-adding",   "settings",     "learn1-intro",
                              "learn2-walking", "panel-learning", "learn3-result"};
    expected.insert("shots");
    expected.insert("shots/done.txt");
    for (const char* prefix : prefixes)
        for (const char* tag : {"-light.png", "-dark.png"})
            expected.insert(std::string("shots/") + prefix + tag);
    EXPECT_EQ(home.tree(), expected);
    EXPECT_EQ(lines(shots / "done.txt"), std::vector<std::string>{"done"});

    auto image = [&](const std::string& name) {
        return QImage(QString::fromStdString((shots / name).string()));
    };
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(prefix);
        const QImage light = image(std::string(prefix) + "-light.png");
        const QImage dark = image(std::string(prefix) + "-dark.png");
        ASSERT_FALSE(light.isNull());
        ASSERT_FALSE(dark.isNull());
        EXPECT_EQ(light.size(), dark.size());
        EXPECT_NE(light, dark);
        if (std::string(prefix).starts_with("panel")) {
            EXPECT_EQ(light.width(), 320);
        }
    }
    // With no watched device the open add-device section still lists the demo candidates: taller than the
    // closed card, and taller than the section with nothing found.
    EXPECT_GT(image("panel-adding-light.png").height(), image("panel-light.png").height() + 80);
}

// What the main job shows: screenshot mode over the demo document of three watched devices, as
// scripts/run.sh runs it. Every panel image has the three cards (much taller than the empty home's), and
// the document is read, not written.
TEST(VarnelProgramTest, ScreenshotModeOverTheDemoDocumentDrawsItsDevices) {
    TempDir home;
    sessionHome(home);
    const auto settings = home.path() / "config" / "tolvane.varnel" / "settings.v1";
    std::filesystem::create_directories(settings.parent_path());
    std::filesystem::copy_file(VARNEL_EXAMPLES_DIR "/demo-settings.v1", settings);
    const auto expected = home.tree();
    const std::string demo = test::contents(settings);
    const auto shots = home.path() / "shots";
    QProcess varnel;
    startQuietly(varnel, home, {QStringLiteral("--snapshot"), QString::fromStdString(shots.string())});
    // The learn result's image waits for the three devices' estimate: a few seconds of work, many times
    // that in a debugging build under the sanitizers.
    ASSERT_TRUE(varnel.waitForFinished(300000));
    EXPECT_EQ(varnel.exitCode(), 0);
    EXPECT_EQ(test::contents(settings), demo);
    auto outside = home.tree();
    std::erase_if(outside, [](const std::string& path) { return path.starts_with("shots"); });
    EXPECT_EQ(outside, expected) << "nothing written but the images";

    // The empty home's panel is about 330 points tall; the two cards add about 100 each, and the open
    // add-device section, which lists the demo's nearby devices, about 200 more.
    auto image = [&](const char* name) { return QImage(QString::fromStdString((shots / name).string())); };
    for (const char* name : {"panel-light.png", "panel-dark.png", "panel-learning-light.png"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(image(name).height(), 450);
    }
    for (const char* tag : {"light", "dark"}) {
        SCOPED_TRACE(tag);
        const QImage panel = image(("panel-" + std::string(tag) + ".png").c_str());
        const QImage adding = image(("panel-adding-" + std::string(tag) + ".png").c_str());
        EXPECT_GT(adding.height(), panel.height() + 100) << "the add-device list shows";
    }
    // Each appearance has the same states, so the same layout (the demo data is filled afresh for each:
    // Demo.EachFillIsAsFreshAsTheFirst).
    for (const char* view : {"panel", "panel-adding", "panel-learning", "learn3-result", "settings"}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(image((std::string(view) + "-light.png").c_str()).size(),
                  image((std::string(view) + "-dark.png").c_str()).size());
    }
}

// Screenshot mode into a folder that cannot be made: it still ends with status 0, and standard error names
// each file it could not write, with the reason.
TEST(VarnelProgramTest, ScreenshotModeNamesTheFilesItCouldNotWrite) {
    TempDir home;
    sessionHome(home);
    const auto shots = home.path() / "shots";
    test::writeFile(shots, "a file where the folder belongs");
    QProcess varnel;
    varnel.setProcessEnvironment(withoutServices(home));
    varnel.start(QStringLiteral(VARNEL_PROGRAM),
                 {QStringLiteral("--snapshot"), QString::fromStdString(shots.string())});
    ASSERT_TRUE(varnel.waitForFinished(60000));
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnel.exitCode(), 0);
    const QString errors = QString::fromUtf8(varnel.readAllStandardError());
    const QString prefix =
        QStringLiteral("varnel: screenshot not written: ") + QString::fromStdString(shots.string());
    for (const char* file : {"/panel-light.png", "/learn3-result-dark.png", "/done.txt"})
        EXPECT_TRUE(errors.contains(prefix + QLatin1String(file) + QStringLiteral(": ")))
            << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("screenshot not written")), 15) << errors.toStdString();
}

// One running copy: a second copy started by hand gives way, one started with --takeover ends the first.
TEST(VarnelProgramTest, OneCopyRuns) {
    TempDir home;
    const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";
    const QProcessEnvironment environment = withoutServices(home);
    auto copy = [&](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QStringLiteral(VARNEL_PROGRAM), arguments);
        return process;
    };
    auto started = [&](std::size_t count) {
        return waitFor([&] {
            const auto log = lines(logFile);
            return std::size_t(std::count_if(log.begin(), log.end(), [](const std::string& l) {
                       return l.find("Varnel started (manual)") != std::string::npos;
                   })) >= count;
        });
    };

    auto first = copy({});
    ASSERT_TRUE(started(1));

    // Also one that would open the settings: it asks the running copy to, and ends. Without a session bus
    // here the running copy cannot be asked, and the status says so (answered: 0, tested on a desktop).
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--settings")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        auto byHand = copy(arguments);
        ASSERT_TRUE(byHand->waitForFinished(20000));
        EXPECT_EQ(byHand->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(byHand->exitCode(), 1);
        EXPECT_EQ(first->state(), QProcess::Running);
    }

    // The running copy is asked to end, and ends by itself, saying why.
    auto takeover = copy({QStringLiteral("--takeover")});
    ASSERT_TRUE(first->waitForFinished(20000)) << "the running copy was not ended";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    ASSERT_TRUE(started(2));
    const auto log = lines(logFile);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.ends_with("  Varnel ends: replaced by a newer copy");
                            }),
              1);
    EXPECT_EQ(takeover->state(), QProcess::Running);
    takeover->terminate();
    EXPECT_TRUE(takeover->waitForFinished(20000));
    EXPECT_TRUE(lines(logFile).back().ends_with("  Varnel ends: asked to stop (SIGTERM)"))
        << lines(logFile).back();
}

// A copy installed elsewhere is the same program: started by hand while another runs, it gives way, and
// the running copy stays known to the next one.
TEST(VarnelProgramTest, OneCopyRunsWhereverInstalled) {
    TempDir home;
    const auto logFile = home.path() / "state" / "varnel" / "Varnel.log";
    const auto elsewhere = home.path() / "opt" / "bin" / "varnel";
    std::filesystem::create_directories(elsewhere.parent_path());
    std::filesystem::copy_file(VARNEL_PROGRAM, elsewhere);
    auto copy = [&](const std::filesystem::path& program) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(withoutServices(home));
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QString::fromStdString(program.string()), {});
        return process;
    };

    auto first = copy(VARNEL_PROGRAM);
    ASSERT_TRUE(waitFor([&] { return contains(lines(logFile), "Varnel started (manual)"); }));
    for (const std::filesystem::path& program : {elsewhere, std::filesystem::path(VARNEL_PROGRAM)}) {
        SCOPED_TRACE(program);
        auto byHand = copy(program);
        ASSERT_TRUE(byHand->waitForFinished(20000)) << "a second copy kept running";
        EXPECT_EQ(byHand->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(byHand->exitCode(), 1) << "no session bus to reach the running copy on";
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(20000));
}

} // namespace
} // namespace varnel::test
