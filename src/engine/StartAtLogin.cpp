#include "engine/BuildNumber.h"
#include "engine/Core.h"
#include "engine/LoginItem.h"
#include "model/Text.h"

namespace varnel {

LoginItem::Context Core::loginContext() {
    return {platform_.login, platform_.processes, platform_.queue, log_};
}

void Core::setOpenAtLogin(bool on) {
    openAtLoginFailure_ = LoginItem::set(loginContext(), on);
    openAtLogin_ = LoginItem::enabled(platform_.login);
    published();
}

void Core::endingNow(const std::string& why) {
    log("Varnel ends: " + why);
    saveIfWaiting();
}

void Core::startingAgain(const std::string& why) {
    log("Starting again: " + why);
    saveIfWaiting();
}

void Core::quit() {
    log("Varnel quit");
    // Under the agent an exit would be followed by a restart: stop its unit for this login first.
    if (LoginItem::runningUnderAgent(platform_.processes)) {
        if (Failure failed = platform_.login.stopAgent()) {
            log("Stopping the keep-running agent failed: " + clipped(*failed));
            // The service manager will start the program again: the user must know why it comes back.
            platform_.notifier.notify(
                "Varnel may start again",
                "Its login service could not be stopped. To keep it from starting, turn "
                "off Start at login in its settings. Reason: " +
                    clipped(*failed),
                Urgency::normal);
        }
    }
    platform_.processes.quit();
}

void Core::restartIfReplaced() {
    if (demo_) return;
    Processes& processes = platform_.processes;
    const auto runningText = processes.runningBuild();
    if (!runningText) return;
    const auto diskText = processes.installedBuild();
    if (!diskText) return;
    const auto running = buildNumber(*runningText), disk = buildNumber(*diskText);
    if (!running || !disk || *disk <= *running) return;

    log("Newer copy on disk (build " + std::to_string(*disk) + " > " + std::to_string(*running) +
        "), restarting into it");
    // Under the agent the service manager starts the new build as soon as this one ends.
    if (!LoginItem::runningUnderAgent(processes)) (void)processes.launch({"--takeover"});
    endingNow("replaced by a newer copy");
    processes.exit(0);
}

} // namespace varnel
