#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>

#include "engine/ActivityLog.h"
#include "engine/Platform.h"
#include "linux/DesktopNotifications.h"
#include "linux/FileLog.h"
#include "linux/FilePreferences.h"
#include "linux/LinuxProcesses.h"
#include "linux/LogindScreenLock.h"
#include "linux/NetworkManagerSource.h"
#include "linux/QtLocaleFormat.h"
#include "linux/QtMainQueue.h"
#include "linux/SystemdLoginAgent.h"
#include "linux/UPowerPowerSource.h"
#include "ui/TextPromptDialog.h"

namespace varnel::app {

// What `varnel` was asked to do on its command line.
struct Options {
    bool takeover = false;
    // Open the settings window: this copy's own, or the running copy's when this one gives way to it.
    bool settings = false;
    std::optional<std::string> snapshotDir;
    // Print the usage, or the version, and end.
    bool help = false, version = false;
};
// The options, or the reason the arguments are not understood.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

// The views' side of the engine's hooks. The views are made after the engine, which holds the hooks from
// its start: they attach here when they exist; until then (and in screenshot mode) nothing shows.
class LateViews final : public UiHooks {
  public:
    std::function<void()> welcomeBack, learningDone;
    void showWelcomeBack() override {
        if (welcomeBack) welcomeBack();
    }
    void announceLearningDone() override {
        if (learningDone) learningDone();
    }
};

// The real Linux platform on the system bus.
class LinuxPlatform {
  public:
    LinuxPlatform(std::vector<std::string> arguments, QDBusConnection bus);

    // Runs `ready` once the session's lock state and the power state are known, or after a few seconds
    // if a service does not answer; the engine reads both as it starts.
    void start(std::function<void()> ready);
    Platform platform();
    linux_platform::LinuxProcesses& processes() { return processes_; }
    LateViews& views() { return ui_; }

  private:
    std::vector<std::string> arguments_;
    QDBusConnection bus_;
    linux_platform::SystemClock clock_;
    linux_platform::QtMainQueue queue_;
    linux_platform::FilePreferences preferences_;
    linux_platform::FileLog log_;
    linux_platform::LogindScreenLock screen_;
    linux_platform::UPowerPowerSource power_;
    linux_platform::NetworkManagerSource network_;
    linux_platform::DesktopNotifications notifier_;
    ui::TextPromptDialog prompt_;
    LateViews ui_;
    linux_platform::QtLocaleFormat locale_;
    linux_platform::SystemdLoginAgent login_;
    linux_platform::LinuxProcesses processes_;
    // Adapters write their own lines (the link RSSI notice) through this.
    ActivityLog adapterLog_;
};

} // namespace varnel::app
