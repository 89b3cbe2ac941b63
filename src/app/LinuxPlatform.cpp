#include "app/LinuxPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "linux/AgentUnit.h"
#include "linux/BluezCentral.h"
#include "linux/HciRssiReader.h"
#include "linux/ProcFacts.h"
#include "linux/XdgPaths.h"
#include "model/SettingsStore.h"

namespace varnel::app {
namespace {

constexpr int readyWaitMs = 3000;

bool screenshotMode(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--snapshot") != arguments.end();
}

std::filesystem::path ownProgram() {
    return linux_platform::processExecutable(::getpid()).value_or(std::filesystem::path("/proc/self/exe"));
}

linux_platform::LinuxProcesses::Setup processSetup(std::function<void(std::string_view)> log) {
    const std::filesystem::path executable = ownProgram();
    // Running copies are noted where the user's session keeps its runtime files; without one, or when that
    // folder is refused, with our state, where every copy looks then.
    const std::filesystem::path fallback = linux_platform::stateHome() / "varnel" / "copies";
    std::filesystem::path registry = fallback;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && dir[0] == '/')
        registry = std::filesystem::path(dir) / "varnel" / "copies";
    return {.registry = registry,
            .fallbackRegistry = fallback,
            .executable = executable,
            .buildFile = linux_platform::LinuxProcesses::buildFileBeside(executable),
            .runningBuild = std::string(VARNEL_BUILD_NUMBER),
            .log = std::move(log),
            // After the work under way, so that whatever asked for it finishes first.
            .quit = [] { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); }};
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--takeover") {
            options.takeover = true;
        } else if (a == "--settings") {
            options.settings = true;
        } else if (a == "--snapshot") {
            // Without a folder after it the program runs as usual, still harmless: nothing is stored and
            // the session is never locked.
            if (i + 1 < arguments.size()) {
                const std::string& folder = arguments[++i];
                if (!folder.empty()) options.snapshotDir = folder;
            }
        } else {
            error = "unknown argument: " + a;
            return std::nullopt;
        }
    }
    return options;
}

LinuxPlatform::LinuxPlatform(std::vector<std::string> arguments, QDBusConnection bus)
    : arguments_(std::move(arguments)), bus_(bus), preferences_(linux_platform::configHome()),
      log_(linux_platform::FileLog::defaultPath()),
      screen_(bus_, QDBusConnection::sessionBus(), linux_platform::LogindOptions::fromEnvironment()),
      power_(bus_), network_(bus_), notifier_(QDBusConnection::sessionBus()),
      login_({QDBusConnection::sessionBus(), ownProgram(), linux_platform::configHome() / "systemd" / "user",
              linux_platform::autostartEntry(linux_platform::configHome())}),
      // adapterLog_ is made after processes_, which first logs when the copies are looked for.
      processes_(processSetup([this](std::string_view line) { adapterLog_.log(line); })),
      adapterLog_(clock_, log_, screenshotMode(arguments_)) {
    // Lines the log drops are lost to whoever reads it later: say so now, where it is seen.
    log_.onTrouble([this](const std::string& why) {
        std::fprintf(stderr, "varnel: cannot write the activity log (%s); its lines are lost until it can\n",
                     why.c_str());
        notifier_.notify("Varnel cannot write its activity log",
                         "Its lines are lost until it can be written again (" + why + ").", Urgency::normal);
    });
}

void LinuxPlatform::start(std::function<void()> ready) {
    // Saves killed half-way leave their temporary files behind; screenshot mode touches nothing.
    if (!screenshotMode(arguments_))
        linux_platform::removeStaleTemporaries(linux_platform::configHome() / std::string(appDomain));

    // Shared by both answers and the time limit; whichever completes the set runs `ready` once.
    struct Gate {
        int waiting = 2;
        std::function<void()> ready;
        void done() {
            if (--waiting == 0 && ready) std::exchange(ready, nullptr)();
        }
        void now() {
            if (ready) std::exchange(ready, nullptr)();
        }
    };
    auto gate = std::make_shared<Gate>(Gate{2, std::move(ready)});
    screen_.start([gate] { gate->done(); });
    power_.start([gate] { gate->done(); });
    QTimer::singleShot(readyWaitMs, &queue_, [gate] { gate->now(); });
}

Platform LinuxPlatform::platform() {
    return Platform{clock_,
                    queue_,
                    preferences_,
                    screen_,
                    power_,
                    network_,
                    prompt_,
                    ui_,
                    notifier_,
                    locale_,
                    log_,
                    login_,
                    processes_,
                    [this](CentralDelegate& delegate) -> std::unique_ptr<Central> {
                        return std::make_unique<bluez::BluezCentral>(
                            bus_, linux_platform::DirectBus::system(), delegate,
                            std::make_unique<bluez::HciRssiReader>(),
                            [this](std::string_view line) { adapterLog_.log(line); });
                    },
                    randomUuid,
                    arguments_};
}

} // namespace varnel::app
