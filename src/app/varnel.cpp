// varnel: locks the session when the user's Bluetooth devices go away. The real Linux platform on Qt's
// event loop, the engine, and its views: the status icon in the tray and the panel it opens.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QTimer>

#include "app/DisplayLoss.h"
#include "app/GivingWay.h"
#include "app/LinuxPlatform.h"
#include "app/SessionBusReturn.h"
#include "app/Snapshots.h"
#include "app/Views.h"
#include "engine/Core.h"
#include "engine/SingleInstance.h"
#include "linux/AppService.h"
#include "linux/DesktopNotifications.h"
#include "linux/FileLog.h"
#include "linux/XdgPaths.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &byte, 1);
}

// Why the program ends, for the log: the newer copy that takes over sends SIGUSR1.
std::string endedBy(int number) {
    switch (number) {
    case SIGUSR1:
        return "replaced by a newer copy";
    case SIGINT:
        return "asked to stop (SIGINT)";
    case SIGHUP:
        return "asked to stop (SIGHUP)";
    default:
        return "asked to stop (SIGTERM)";
    }
}

// SIGTERM, SIGINT, SIGHUP and SIGUSR1 end the event loop, so the engine and its adapters are torn down in
// order; `ending` hears why first.
std::unique_ptr<QSocketNotifier> quitOnSignals(QCoreApplication& app,
                                               std::function<void(const std::string&)> ending) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) < 0) return nullptr;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        ::sigaction(s, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &app, [&app, ending = std::move(ending)] {
        unsigned char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1) ending(endedBy(byte));
        app.quit();
    });
    return notifier;
}

// Without any display the engine still guards the session; the views then draw nowhere. Answers whether
// the choice was made here, so that it is not passed on to the copies this one starts.
bool withoutDisplayOffscreen() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// The images' font, where it is installed (Debian: fonts-inter); else the desktop's.
void useSnapshotFont() {
    if (!QFontDatabase::hasFamily(QStringLiteral("Inter"))) return;
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("Inter"));
    QGuiApplication::setFont(font);
}

constexpr const char* usageLine =
    "usage: varnel [--takeover] [--settings] [--snapshot FOLDER] [--help] [--version]\n";

// Written through stdio: a C++ stream would set up the locale's facets in every run, idle ones too.
void printUsage() {
    std::fputs(usageLine, stdout);
    std::fputs(
        "\nLocks the session when the Bluetooth devices you carry (iPhone, Apple Watch, AirPods, iPad) go\n"
        "away from the computer. It runs in the tray; only one copy runs at a time, and starting it\n"
        "again opens the running copy's panel.\n\n"
        "  --takeover         end the running copy and run in its place\n"
        "  --settings         open the settings window (the running copy's, if one runs)\n"
        "  --snapshot FOLDER  draw the panel, settings and learn windows as PNG images into FOLDER,\n"
        "                     touching no settings and locking nothing\n"
        "  -h, --help         show this help and end\n"
        "  --version          show the version and end\n\n",
        stdout);
    std::printf("Settings: %s\nActivity log: %s\n",
                (varnel::linux_platform::configHome() / "tolvane.varnel" / "settings.v1").c_str(),
                varnel::linux_platform::FileLog::defaultPath().c_str());
}

// A copy runs, but it did not answer on the session bus (frozen, or on a session bus that has since been
// replaced): said where the user sees it, with the way out.
void sayTheRunningCopyDoesNotAnswer(const QDBusConnection& bus) {
    const QString body = QStringLiteral(
        "Varnel is already running but does not answer. To replace it, run \"varnel --takeover\".");
    std::fprintf(stderr, "varnel: %s\n", body.toUtf8().constData());
    varnel::linux_platform::DesktopNotifications(bus).notifyBeforeExit(
        QStringLiteral("Varnel does not answer"), body);
}

// The program again, in this process (the same process id, so the copies' registry and a login agent's
// unit still know it), without --settings: nothing opens by itself. `failed` hears why when it cannot.
void startAgain(const std::vector<std::string>& arguments,
                const std::function<void(const std::string&)>& failed) {
    std::vector<std::string> kept;
    for (const std::string& a : arguments)
        if (a != "--settings") kept.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : kept)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    failed(std::strerror(errno));
}

} // namespace

int main(int argc, char** argv) {
    // Arguments first: a mistyped command line touches nothing, not even the display.
    const std::vector<std::string> arguments(argv, argv + argc);
    std::string error;
    auto options = varnel::app::parseOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "varnel: %s\n%s", error.c_str(), usageLine);
        return 2;
    }
    if (options->help) {
        printUsage();
        return 0;
    }
    if (options->version) {
        std::fputs("varnel " VARNEL_VERSION " (build " VARNEL_BUILD_NUMBER ")\n", stdout);
        return 0;
    }
    // Screenshot mode draws offscreen with the software renderer and a packaged font, so its images are
    // the same on every machine and nothing shows on the desktop.
    const bool snapshot = options->snapshotDir.has_value();
    if (snapshot) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    const bool offscreen = !snapshot && withoutDisplayOffscreen();
    QApplication app(argc, argv);
    // The name tray hosts list the status icon by (its title and id), and the windows' class.
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    // Ties the windows to the menu entry and its icon (Wayland asks for it).
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvane.varnel"));
    if (offscreen || snapshot) qunsetenv("QT_QPA_PLATFORM");
    if (snapshot) useSnapshotFont();
    // The panel's own window closing is no reason to end: the program lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<varnel::Core> core;
    auto signalWatch = quitOnSignals(app, [&core](const std::string& why) {
        if (core) core->endingNow(why);
    });

    varnel::app::LinuxPlatform platform(arguments, QDBusConnection::systemBus());
    // A copy that gives way to the running one first asks it to show its panel: that is what someone who
    // starts the program from the application menu expects. Started with --settings, its settings instead.
    varnel::app::GivingWay givingWay(platform.processes(), [settings = options->settings] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const bool answered = settings ? varnel::linux_platform::askRunningCopyToOpenSettings(bus)
                                       : varnel::linux_platform::askRunningCopyToOpenPanel(bus);
        if (!answered) sayTheRunningCopyDoesNotAnswer(bus);
        return answered;
    });
    if (!varnel::SingleInstance::enforce(givingWay, arguments)) return 0;
    // Screenshot mode, also with no folder, leaves no trace: not even in the running copies' registry.
    if (std::find(arguments.begin(), arguments.end(), "--snapshot") == arguments.end())
        platform.processes().announce();
    std::unique_ptr<varnel::app::Views> views;
    std::unique_ptr<varnel::app::SessionBusReturn> busReturn;
    std::unique_ptr<varnel::app::Snapshots> snapshots;
    platform.start([&] {
        core = std::make_unique<varnel::Core>(platform.platform());
        if (snapshot) {
            snapshots = std::make_unique<varnel::app::Snapshots>(*core, *options->snapshotDir);
            return;
        }
        views = std::make_unique<varnel::app::Views>(*core, QDBusConnection::sessionBus());
        varnel::app::onDisplayLoss([&core] { core->endingNow("the display went away"); });
        busReturn = std::make_unique<varnel::app::SessionBusReturn>(
            [&core] { core->log("Session bus lost: the status icon is gone until it is back"); },
            [&core, &arguments] {
                core->startingAgain("the session bus is back");
                startAgain(arguments, [&core](const std::string& why) {
                    core->log("Could not start again (" + why + "): the status icon stays gone");
                });
            });
        // A Wayland compositor gives the keyboard to every new window (no protocol of Qt's can ask it not
        // to), and keys typed right after unlocking would go to the bubble: there the welcome comes as a
        // notification, which never takes the keyboard.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            platform.views().welcomeBack = [&platform] {
                platform.platform().notifier.notify("Welcome back", "Your computer was locked by Varnel.",
                                                    varnel::Urgency::low);
            };
        else
            platform.views().welcomeBack = [&views] { views->showWelcomeBack(); };
        platform.views().learningDone = [&views] { views->announceLearningDone(); };
        if (options->settings) views->showSettings();
    });

    const int status = app.exec();
    varnel::app::forgetDisplayLoss();
    platform.views().welcomeBack = nullptr;
    platform.views().learningDone = nullptr;
    busReturn.reset();
    views.reset();
    snapshots.reset();
    core.reset();
    return status;
}
