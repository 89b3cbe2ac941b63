#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ActivityLog.h"
#include "engine/Platform.h"

namespace varnel {

// An update the component has found.
struct UpdateItem {
    std::string displayVersion;
    std::string version;
};

// What the update component asks and tells the program. It calls on the main loop.
class UpdaterCallbacks {
  public:
    virtual ~UpdaterCallbacks() = default;
    virtual std::optional<std::string> feedURL() = 0;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void didAbort(int code, const std::string& description) = 0;
    virtual void willRelaunch() = 0;
    virtual bool supportsGentleReminders() = 0;
    // Whether the component itself shows an update that a background check found.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) = 0;
    virtual void willHandleShowingUpdate(bool handleShowing, const UpdateItem& item) = 0;
    virtual void didReceiveAttention(const UpdateItem& item) = 0;
    virtual void willFinishUpdateSession(const UpdateItem& item) = 0;
};

// The update component: it reads the feed, installs new builds and has windows of its own.
class Updater {
  public:
    virtual ~Updater() = default;
    // Creates the component; its background schedule runs only when `start` is true.
    virtual void begin(UpdaterCallbacks& callbacks, bool start) = 0;
    virtual bool automaticChecks() = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    // A check the user asked for; the component's own windows show the outcome.
    virtual void checkForUpdates() = 0;
};

// The program's side of updates: logs what the component reports, and keeps an update that a background
// check found as a quiet marker for the panel instead of a window.
class Updates final : public UpdaterCallbacks {
  public:
    struct Hooks {
        std::function<void(std::optional<std::string>)> setUpdateAvailable;
        std::function<void()> bringToFront;
    };
    static constexpr int quietErrorCode = 1001;

    Updates(Updater& updater, Preferences& preferences, MainQueue& queue, ActivityLog& log, Hooks hooks,
            bool screenshotMode);

    bool automaticChecks() { return updater_.automaticChecks(); }
    void setAutomaticChecks(bool on);
    void checkNow();

    std::optional<std::string> feedURL() override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void didAbort(int code, const std::string& description) override;
    void willRelaunch() override;
    bool supportsGentleReminders() override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem&, bool immediateFocus) override {
        return immediateFocus;
    }
    void willHandleShowingUpdate(bool handleShowing, const UpdateItem& item) override;
    void didReceiveAttention(const UpdateItem&) override { marker(std::nullopt); }
    void willFinishUpdateSession(const UpdateItem&) override { marker(std::nullopt); }

  private:
    // The marker changes on the main loop after the callback has returned, never inside it.
    void marker(std::optional<std::string> version);

    Updater& updater_;
    Preferences& preferences_;
    MainQueue& queue_;
    ActivityLog& log_;
    Hooks hooks_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace varnel
