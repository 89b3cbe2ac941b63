/*
 * Links the update component to the activity log and the panel's update marker. The constructor
 * registers this object with the component, whose callbacks then write log lines and set or clear
 * the marker through a queued hook.
 */
#include "engine/Updates.h"
#include "model/Text.h"

#include "model/SettingsStore.h"

namespace varnel {

Updates::Updates(Updater& updater, Preferences& preferences, MainQueue& queue, ActivityLog& log, Hooks hooks,
                 bool screenshotMode)
    : updater_(updater), preferences_(preferences), queue_(queue), log_(log), hooks_(std::move(hooks)) {
    // Called in the body, once the members are initialised, because the component may call back
    // from here on and feedURL() reads preferences_.
    updater_.begin(*this, !screenshotMode);
}

void Updates::setAutomaticChecks(bool on) {
    updater_.setAutomaticChecks(on);
    log_.log(std::string("Automatic update checks ") + (on ? "on" : "off"));
}

void Updates::checkNow() {
    // The component's windows would otherwise open behind the user's other windows.
    if (hooks_.bringToFront) hooks_.bringToFront();
    updater_.checkForUpdates();
}

std::optional<std::string> Updates::feedURL() {
    return preferences_.read(appDomain, "testFeedURL");
}

void Updates::didFindValidUpdate(const UpdateItem& item) {
    log_.log("Update available: " + item.displayVersion + " (build " + item.version + ")");
}

void Updates::didNotFindUpdate() {
    log_.log("Update check: up to date");
    marker(std::nullopt);
}

void Updates::didAbort(int code, const std::string& description) {
    if (code == quietErrorCode) return;
    log_.log("Update check failed: " + clipped(description));
}

void Updates::willRelaunch() {
    log_.log("Update installed, relaunching");
}

void Updates::willHandleShowingUpdate(bool handleShowing, const UpdateItem& item) {
    if (!handleShowing) marker(item.displayVersion);
}

// The queued call can outlive this object. It holds only a weak pointer to alive_, which expires
// with the object, and tests that first, so hooks_ is not touched after destruction.
void Updates::marker(std::optional<std::string> version) {
    std::weak_ptr<int> alive = alive_;
    queue_.after(0, [this, alive, version = std::move(version)] {
        if (alive.lock() && hooks_.setUpdateAvailable) hooks_.setUpdateAvailable(version);
    });
}

} // namespace varnel
