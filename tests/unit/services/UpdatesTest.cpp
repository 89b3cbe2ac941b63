// The update component's reports in the log, and the quiet marker for an update found in the background.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/Updates.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

// An update component driven by the test.
class ScriptedUpdater final : public Updater {
  public:
    // Keeps the address of the callbacks, so a test plays the component by calling through it.
    // Nothing is started here; the flag is only recorded for the test to read.
    void begin(UpdaterCallbacks& c, bool start) override {
        callbacks = &c;
        started = start;
    }
    bool automaticChecks() override { return automatic; }
    void setAutomaticChecks(bool on) override { automatic = on; }
    void checkForUpdates() override { events.push_back("check"); }

    UpdaterCallbacks* callbacks = nullptr;
    bool started = false;
    bool automatic = true;
    // The rig's bring-forward callback writes here too, which puts both kinds of event in one
    // order.
    std::vector<std::string> events;
};

struct Rig {
    explicit Rig(bool screenshotMode = false)
        : updates(updater, sim.preferences, sim.world, log,
                  {[this](std::optional<std::string> v) { marker = std::move(v); },
                   [this] { updater.events.push_back("front"); }},
                  screenshotMode) {}
    std::vector<std::string> messages() const {
        std::vector<std::string> all;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            all.push_back(line.substr(21));
        return all;
    }

    std::ostringstream out;
    sim::SimPlatform sim{out, Instant{1767603600.0}};
    ActivityLog log{sim.world, sim.log, false};
    ScriptedUpdater updater;
    std::optional<std::string> marker;
    // Has to stay the last member: it is built from the ones above, and the updater's begin has
    // already run when the rig's constructor returns.
    Updates updates;
};

const UpdateItem item{"2.1", "210"};

TEST(UpdatesTest, StartsUnlessInScreenshotMode) {
    EXPECT_TRUE(Rig().updater.started);
    EXPECT_FALSE(Rig(true).updater.started);
}

TEST(UpdatesTest, ReportsAreLogged) {
    Rig rig;
    UpdaterCallbacks& c = *rig.updater.callbacks;
    c.didFindValidUpdate(item);
    c.didNotFindUpdate();
    // Code 1001 leaves no line in the log while code 2 does, so the seven calls here give six
    // messages.
    c.didAbort(1001, "The update was cancelled.");
    c.didAbort(2, "The feed could not be read.");
    c.willRelaunch();
    rig.updates.setAutomaticChecks(false);
    rig.updates.setAutomaticChecks(true);
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{
                                  "Update available: 2.1 (build 210)",
                                  "Update check: up to date",
                                  "Update check failed: The feed could not be read.",
                                  "Update installed, relaunching",
                                  "Automatic update checks off",
                                  "Automatic update checks on",
                              }));
    EXPECT_TRUE(rig.updates.automaticChecks());
}

TEST(UpdatesTest, BackgroundFindIsAQuietMarkerUntilAttendedOrGone) {
    Rig rig;
    UpdaterCallbacks& c = *rig.updater.callbacks;
    EXPECT_TRUE(c.supportsGentleReminders());
    // The answer follows the second argument: false keeps the component from showing the update
    // itself, true lets it.
    EXPECT_FALSE(c.shouldHandleShowingScheduledUpdate(item, false));
    EXPECT_TRUE(c.shouldHandleShowingScheduledUpdate(item, true));

    c.willHandleShowingUpdate(false, item);
    EXPECT_EQ(rig.marker, std::nullopt) << "changed inside the callback";
    // Running for zero seconds carries out work already queued on the main loop without moving the
    // clock, which is when the marker changes.
    rig.sim.world.runFor(0);
    EXPECT_EQ(rig.marker, "2.1");

    // Each way of ending it clears the marker, on the main loop.
    for (auto end : {+[](UpdaterCallbacks& u) { u.didReceiveAttention(item); },
                     +[](UpdaterCallbacks& u) { u.willFinishUpdateSession(item); },
                     +[](UpdaterCallbacks& u) { u.didNotFindUpdate(); }}) {
        // Set by hand so that each ending starts with a marker showing, whatever the pass before
        // it left.
        rig.marker = "2.1";
        end(c);
        EXPECT_EQ(rig.marker, "2.1");
        rig.sim.world.runFor(0);
        EXPECT_EQ(rig.marker, std::nullopt);
    }

    c.willHandleShowingUpdate(true, item); // the component shows it itself
    rig.sim.world.runFor(0);
    EXPECT_EQ(rig.marker, std::nullopt);
}

TEST(UpdatesTest, CheckNowBringsTheProgramForwardFirst) {
    Rig rig;
    rig.updates.checkNow();
    EXPECT_EQ(rig.updater.events, (std::vector<std::string>{"front", "check"}));
}

TEST(UpdatesTest, TestFeedReplacesTheConfiguredOne) {
    Rig rig;
    EXPECT_EQ(rig.updater.callbacks->feedURL(), std::nullopt);
    rig.sim.preferences.write("tolvane.varnel", "testFeedURL", "https://example.org/feed.xml");
    // The preference was written after the updater began, so the feed is looked up at each call
    // and not remembered from the start.
    EXPECT_EQ(rig.updater.callbacks->feedURL(), "https://example.org/feed.xml");
}

} // namespace
} // namespace varnel
