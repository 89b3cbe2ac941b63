// The status icon in a real tray host on a virtual display: it shows, its clicks and its menu work, it
// follows a stand-in phone, and without a tray the program says how to reach its panel.

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QDBusArgument>
#include <QTimer>
#include <gtest/gtest.h>

#include "Desktop.h"
#include "support/DeskPhone.h"
#include "support/ThreadWakeUps.h"

namespace varnel::test {
namespace {

// Clicks, windows and tray hosts take their time on a loaded machine, more so under the sanitizers.
constexpr int limitMs = 60000;

// The icon's colours on the host's light panel, as the light appearance draws them.
bool templateColour(QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) < 70;
}
bool near(QColor c, int r, int g, int b) {
    return std::abs(c.red() - r) <= 30 && std::abs(c.green() - g) <= 30 && std::abs(c.blue() - b) <= 30;
}
bool green(QColor c) {
    return near(c, 13, 128, 46);
}
bool orange(QColor c) {
    return near(c, 199, 92, 0);
}

// Where the tray panel along the top shows pixels of a colour: their bounding box. A column of that colour
// from the panel's top to its bottom is a line of its frame (the panel draws one as it starts), never the
// icon, so it is left out.
std::optional<QRect> inPanel(const QImage& shot, const std::function<bool(QColor)>& is) {
    const int height = std::min(shot.height(), Desktop::panelHeight);
    QRect box;
    for (int x = 0; x < shot.width(); ++x) {
        QRect column;
        for (int y = 0; y < height; ++y)
            if (is(shot.pixelColor(x, y))) column = column.united(QRect(x, y, 1, 1));
        if (column.height() < height) box = box.united(column);
    }
    if (box.isEmpty()) return std::nullopt;
    return box;
}

// The program on the desktop, with its own settings and log in `home` and the system bus at `systemBus`
// (none: a bus that is not there).
class Program {
  public:
    Program(Desktop& desktop, const TempDir& home, const QString& systemBus = {},
            const std::map<QString, QString>& variables = {})
        : home_(home) {
        environment_ = desktop.environment();
        environment_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                            systemBus.isEmpty()
                                ? QStringLiteral("unix:path=") +
                                      QString::fromStdString((home.path() / "no-bus").string())
                                : systemBus);
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            QString::fromStdString((home.path() / "config").string()));
        environment_.insert(QStringLiteral("XDG_STATE_HOME"),
                            QString::fromStdString((home.path() / "state").string()));
        environment_.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("c1"));
        environment_.remove(QStringLiteral("VARNEL_AGENT"));
        environment_.remove(QStringLiteral("XPC_SERVICE_NAME"));
        for (const auto& [name, value] : variables)
            environment_.insert(name, value);
        first_ = start();
    }
    ~Program() { stop(); }

    // Another copy, started by hand with the same environment.
    std::unique_ptr<QProcess> start() {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment_);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(VARNEL_PROGRAM), {});
        process->waitForStarted(10000);
        return process;
    }
    // Ends the first copy; whether it ended by itself, cleanly.
    bool stop() {
        if (!first_ || first_->state() == QProcess::NotRunning) return ended_;
        first_->terminate();
        ended_ = first_->waitForFinished(limitMs);
        if (!ended_) {
            first_->kill();
            first_->waitForFinished();
        }
        ended_ = ended_ && first_->exitStatus() == QProcess::NormalExit && first_->exitCode() == 0;
        return ended_;
    }

    // Waits for the first copy to end by itself; whether it did, cleanly.
    bool endsByItself() {
        ended_ = first_->waitForFinished(limitMs) && first_->exitStatus() == QProcess::NormalExit &&
                 first_->exitCode() == 0;
        return ended_;
    }
    qint64 pid() const { return first_->processId(); }

    std::string log() const {
        std::ifstream in(home_.path() / "state" / "varnel" / "Varnel.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int count(const std::string& text) const {
        const std::string all = log();
        int n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }

  private:
    const TempDir& home_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> first_;
    bool ended_ = false;
};

// The first visible window of that title.
std::optional<Window> shown(Desktop& desktop, const QString& title) {
    const auto found = desktop.windows(title);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The desk phone watched at -70 dBm, with a delay long enough to see the warning before the lock, a desktop
// with a tray for the program, and the phone advertising `rssi` twice a second (nothing while it is unset).
struct PhoneOnTheDesk {
    PhoneOnTheDesk() : phone(system) {
        stored = phone.ok() && DeskPhone::storeWatched(home.path() / "config", -70, 120);
        QObject::connect(&advertiser, &QTimer::timeout, [this] {
            if (rssi) phone.advertise(*rssi);
        });
        advertiser.start(500);
    }
    // Why the room is not usable; empty when it is.
    std::string failure() const {
        return stored ? desktop.failure().toStdString()
                      : std::string("the stand-in services did not come up");
    }
    Program& start() { return varnel.emplace(desktop, home, system.address()); }

    MockBus system;
    DeskPhone phone;
    TempDir home;
    bool stored = false;
    Desktop desktop{true};
    std::optional<Program> varnel;
    std::optional<short> rssi;
    QTimer advertiser;
};

// Asks the running copy for its panel, as a copy started by hand does.
bool askForThePanel(Desktop& desktop) {
    return waitFor(
        [&] {
            return desktop.session()
                       .call(QStringLiteral("tolvane.varnel"), QStringLiteral("/tolvane/varnel"),
                             QStringLiteral("tolvane.varnel.App"), QStringLiteral("OpenPanel"))
                       .type() == QDBusMessage::ReplyMessage;
        },
        limitMs);
}

TEST(TrayTest, ClicksOnTheIconOpenThePanelAndSwitchProtection) {
    Desktop desktop(true);
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    TempDir home;
    Program varnel(desktop, home);

    // Without Bluetooth nothing is protected: the template image, dark on the host's light panel.
    std::optional<QRect> icon;
    ASSERT_TRUE(
        waitFor([&] { return (icon = inPanel(desktop.screenshot(), templateColour)).has_value(); }, limitMs))
        << "no icon in the tray\n"
        << varnel.log();
    const QPoint centre = icon->center();

    // A left click opens the panel under the icon, centred on it inside the screen's edges; a click into
    // another window closes it.
    desktop.click(centre);
    std::optional<Window> panel;
    ASSERT_TRUE(
        waitFor([&] { return (panel = shown(desktop, QStringLiteral("Varnel"))).has_value(); }, limitMs))
        << "no panel";
    EXPECT_EQ(panel->frame.width(), 320);
    EXPECT_EQ(panel->titleBarHeight, 0) << "a panel has no title bar";
    EXPECT_NEAR(panel->frame.x(), std::clamp(centre.x() - 160, 6, desktop.screenSize().width() - 320 - 6), 2);
    EXPECT_GE(panel->frame.y(), Desktop::panelHeight);
    EXPECT_LE(panel->frame.y(), Desktop::panelHeight + 10);
    desktop.click(desktop.elsewhere());
    ASSERT_TRUE(waitFor([&] { return !shown(desktop, QStringLiteral("Varnel")); }, limitMs))
        << "the panel stays";
    // A second click on the icon closes the panel again. (The program takes a click on the icon that comes
    // right after the panel lost the focus for the click that took it, so the user pauses first: time
    // passing is the point here, not a wait for anything.)
    QTest::qWait(500);
    desktop.click(centre);
    ASSERT_TRUE(waitFor([&] { return shown(desktop, QStringLiteral("Varnel")).has_value(); }, limitMs));
    desktop.click(centre);
    ASSERT_TRUE(waitFor([&] { return !shown(desktop, QStringLiteral("Varnel")); }, limitMs))
        << "a click on the icon left the panel open";
    holdFor(1000);
    EXPECT_FALSE(shown(desktop, QStringLiteral("Varnel")))
        << "the click that closed the panel opened it again";

    // Control+click switches protection and leaves the panel closed.
    desktop.click(centre, 1, true);
    ASSERT_TRUE(waitFor([&] { return varnel.count("Protection off") == 1; }, limitMs)) << varnel.log();
    holdFor(1000);
    EXPECT_FALSE(shown(desktop, QStringLiteral("Varnel"))) << "a Control+click opened the panel";
    desktop.click(centre, 1, true);
    ASSERT_TRUE(waitFor([&] { return varnel.count("Protection on") == 1; }, limitMs)) << varnel.log();

    // The menu's first item switches protection too.
    desktop.click(centre, 3);
    ASSERT_TRUE(waitFor([&] { return desktop.menuShown(); }, limitMs)) << "no menu";
    desktop.keys({QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return varnel.count("Protection off") == 2; }, limitMs)) << varnel.log();
    EXPECT_FALSE(shown(desktop, QStringLiteral("Varnel")));

    // A copy started by hand ends at once and the running one opens its panel.
    auto second = varnel.start();
    ASSERT_TRUE(second->waitForFinished(limitMs));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(
        waitFor([&] { return (panel = shown(desktop, QStringLiteral("Varnel"))).has_value(); }, limitMs))
        << "the running copy did not open its panel";
    EXPECT_EQ(panel->titleBarHeight, 0);

    // The menu's last item quits: the program ends by itself, cleanly.
    desktop.click(centre, 3);
    ASSERT_TRUE(waitFor([&] { return desktop.menuShown(); }, limitMs)) << "no menu";
    desktop.keys({QStringLiteral("Up"), QStringLiteral("Return")});
    EXPECT_TRUE(varnel.endsByItself()) << varnel.log();
    EXPECT_EQ(varnel.count("Varnel quit"), 1);
}

// A graphics driver mapped into the process (OpenGL through Mesa): the first such line of its maps, or
// nothing.
std::string graphicsDriver(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        for (const char* driver : {"_dri.so", "libGLX_mesa", "libEGL_mesa"})
            if (line.find(driver) != std::string::npos) return line;
    return {};
}

// The windows are drawn in software, which loads no graphics driver, unless the user chose a renderer.
TEST(TrayTest, ThePanelIsDrawnInSoftwareUnlessTheUserChoseARenderer) {
    Desktop desktop(true);
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    const struct {
        std::map<QString, QString> choice;
        bool driver; // OpenGL, as Qt Quick picks on this desktop when left to itself
    } cases[] = {
        {{}, false},
        {{{QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi")}}, true},
        {{{QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl")}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.empty() ? std::string("no choice") : c.choice.begin()->first.toStdString());
        TempDir home;
        Program varnel(desktop, home, {}, c.choice);
        ASSERT_TRUE(askForThePanel(desktop)) << varnel.log();
        ASSERT_TRUE(waitFor([&] { return shown(desktop, QStringLiteral("Varnel")).has_value(); }, limitMs))
            << "no panel";
        // A driver is loaded as the window is first drawn, which may follow its showing a little.
        std::string driver;
        waitFor([&] { return !(driver = graphicsDriver(varnel.pid())).empty(); }, c.driver ? limitMs : 3000);
        EXPECT_EQ(!driver.empty(), c.driver) << driver;
    }
}

TEST(TrayTest, TheIconFollowsAPhoneThatIsHeardAndWalksAway) {
    PhoneOnTheDesk room;
    ASSERT_EQ(room.failure(), "");
    Desktop& desktop = room.desktop;
    std::optional<short>& rssi = room.rssi;
    Program& varnel = room.start();
    auto iconShows = [&](const std::function<bool(QColor)>& colour) {
        return waitFor([&] { return inPanel(desktop.screenshot(), colour).has_value(); }, 2 * limitMs);
    };

    // Not heard yet: a template image.
    ASSERT_TRUE(iconShows(templateColour)) << "no icon in the tray\n" << varnel.log();
    // Heard near: covered, green.
    rssi = -55;
    ASSERT_TRUE(iconShows(green)) << varnel.log();
    // Silent for a while, not yet judged far: checking, a template image again.
    rssi.reset();
    ASSERT_TRUE(iconShows(templateColour)) << varnel.log();
    EXPECT_FALSE(inPanel(desktop.screenshot(), green));
    // Heard far away: locking soon, the orange key.
    rssi = -95;
    ASSERT_TRUE(iconShows(orange)) << varnel.log();
    room.advertiser.stop();
    EXPECT_EQ(varnel.count("LOCK: "), 0);
    EXPECT_TRUE(varnel.stop()) << "the program did not end cleanly";
}

// The arguments of each call of a mock's method.
std::vector<QVariantList> calls(MockBus& bus, const QString& service, const QString& path,
                                const QString& method) {
    std::vector<QVariantList> all;
    const QDBusMessage reply = bus.mock(service, path, QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage) return all;
    const auto arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 stamp = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> stamp >> args;
        arg.endStructure();
        all.push_back(args);
    }
    arg.endArray();
    return all;
}

// The wake-ups of each thread over `ms` of running the event loop, and their sum.
long wakeUpsOver(qint64 pid, int ms, std::string& byThread) {
    const auto before = threadWakeUps(pid);
    holdFor(ms);
    long all = 0;
    byThread.clear();
    for (const auto& [thread, count] : threadWakeUps(pid)) {
        const auto was = before.find(thread);
        const long woke = count - (was == before.end() ? 0 : was->second);
        all += woke;
        byThread += "  " + thread + ": " + std::to_string(woke) + "\n";
    }
    return all;
}

// A program whose panel has been open and closed again goes back to resting: its threads wake for the
// engine's tick once a second and for what the bus brings (a phone advertising twice a second), not for a
// view nobody sees. Counted over ten seconds, so the bound is on events, not on how long anything took.
TEST(TrayTest, AClosedPanelLeavesTheProgramAtRest) {
    PhoneOnTheDesk room;
    ASSERT_EQ(room.failure(), "");
    Desktop& desktop = room.desktop;
    room.rssi = -55;
    Program& varnel = room.start();
    ASSERT_TRUE(waitFor([&] { return inPanel(desktop.screenshot(), green).has_value(); }, 2 * limitMs))
        << varnel.log();

    std::string before, after;
    const long resting = wakeUpsOver(varnel.pid(), 10000, before);
    ASSERT_TRUE(askForThePanel(desktop));
    ASSERT_TRUE(waitFor([&] { return shown(desktop, QStringLiteral("Varnel")).has_value(); }, limitMs));
    holdFor(3000); // the charts move a few times
    desktop.click(desktop.elsewhere());
    ASSERT_TRUE(waitFor([&] { return !shown(desktop, QStringLiteral("Varnel")); }, limitMs));
    holdFor(2000); // what closing the window itself sets off is over
    const long closed = wakeUpsOver(varnel.pid(), 10000, after);
    EXPECT_LE(closed, 200) << "in 10 s with the panel closed:\n"
                           << after << "and before it first opened (" << resting << " in all):\n"
                           << before;
    room.advertiser.stop();
    EXPECT_TRUE(varnel.stop());
}

TEST(TrayTest, WithoutATrayTheProgramSaysHowToReachItsPanel) {
    Desktop desktop(false);
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
    ASSERT_TRUE(desktop.session().start(notifications, QStringLiteral("notification_daemon")));
    TempDir home;
    Program varnel(desktop, home);

    ASSERT_TRUE(waitFor([&] { return varnel.count("No system tray") == 1; }, limitMs)) << varnel.log();
    std::vector<QVariantList> notified;
    ASSERT_TRUE(waitFor(
        [&] {
            return !(notified =
                         calls(desktop.session(), notifications, notificationsPath, QStringLiteral("Notify")))
                        .empty();
        },
        limitMs));
    ASSERT_EQ(notified.size(), 1u);
    ASSERT_EQ(notified.front().size(), 8);
    EXPECT_EQ(notified.front().at(0).toString(), QStringLiteral("Varnel"));
    EXPECT_TRUE(notified.front().at(4).toString().contains(
        QLatin1String("start Varnel again from the application menu")))
        << notified.front().at(4).toString().toStdString();

    // Started again from the menu, a copy opens the running one's panel as a window of its own.
    auto second = varnel.start();
    ASSERT_TRUE(second->waitForFinished(limitMs));
    EXPECT_EQ(second->exitCode(), 0);
    std::optional<Window> window;
    ASSERT_TRUE(
        waitFor([&] { return (window = shown(desktop, QStringLiteral("Varnel"))).has_value(); }, limitMs))
        << "no panel window";
    EXPECT_GT(window->titleBarHeight, 0) << "an ordinary window has a title bar";
    EXPECT_EQ(window->frame.width(), 320);

    EXPECT_TRUE(varnel.stop()) << "the program did not end cleanly";
}

} // namespace
} // namespace varnel::test
