#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>

#include "engine/Platform.h"
#include "services/ActivityLog.h"
#include "services/linux/FileLog.h"
#include "services/linux/FilePreferences.h"
#include "services/linux/LinuxProcesses.h"
#include "services/linux/LogindScreenLock.h"
#include "services/linux/QtLocaleFormat.h"
#include "services/linux/QtMainQueue.h"
#include "services/linux/SystemdLoginAgent.h"
#include "services/linux/UPowerPowerSource.h"

namespace varnel::app {

// What `varnel` was asked to do on its command line.
struct Options {
    bool takeover = false;
    std::optional<std::string> snapshotDir;
};
// The options, or the reason the arguments are not understood.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

// Until the views exist nobody can answer a prompt, so every prompt is cancelled.
class NoPrompt final : public TextPrompt {
public:
    std::optional<std::string> ask(const std::string&, const std::string&, bool) override { return std::nullopt; }
};

class NoViews final : public UiHooks {
public:
    void showWelcomeBack() override {}
    void announceLearningDone() override {}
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

private:
    std::vector<std::string> arguments_;
    QDBusConnection bus_;
    linux_platform::SystemClock clock_;
    linux_platform::QtMainQueue queue_;
    linux_platform::FilePreferences preferences_;
    linux_platform::FileLog log_;
    linux_platform::LogindScreenLock screen_;
    linux_platform::UPowerPowerSource power_;
    NoPrompt prompt_;
    NoViews ui_;
    linux_platform::QtLocaleFormat locale_;
    linux_platform::SystemdLoginAgent login_;
    linux_platform::LinuxProcesses processes_;
    // Adapters write their own lines (the link RSSI notice) through this.
    ActivityLog adapterLog_;
};

} // namespace varnel::app
