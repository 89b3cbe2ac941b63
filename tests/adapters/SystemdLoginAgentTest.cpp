// Start at login through a mocked user systemd manager on a private bus, and the older autostart entry.
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "linux/AgentUnit.h"
#include "linux/SystemdLoginAgent.h"
#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {
namespace {

using linux_platform::agentUnitText;
using linux_platform::SystemdLoginAgent;

const QString manager = QStringLiteral("org.freedesktop.systemd1");

// Each test picks its own combination of a manager (startManager, or none at all) and a program
// layout (agent). Both work on one temporary home, so files left by the subject can be checked
// directly.
class SystemdLoginAgentTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    // The manager, knowing the agent's unit in `state` ("" for not at all).
    bool startManager(const std::string& state, const std::string& failure = "") {
        // For the state "enabled" the map holds the unit name with "enabled". An empty state gives
        // an empty map, which is a unit the manager does not know, not a unit whose state is
        // empty.
        std::string units = state.empty() ? "{}" : R"({"tolvane.varnel.agent.service": ")" + state + R"("})";
        // unit_dir is the same folder that agent() hands to the subject, so both sides mean one
        // place. The values go into the JSON unescaped, so none of them may hold a quote or a
        // backslash.
        std::string parameters = R"({"units": )" + units + R"(, "unit_dir": ")" + userUnits().string() +
                                 R"(", "fail": ")" + failure + R"("})";
        return bus.start(manager, QStringLiteral("systemd_user.py"), QString::fromStdString(parameters));
    }
    // The program at <home>/prefix/bin/varnel, installed with its unit or not.
    SystemdLoginAgent& agent(bool installed) {
        const auto prefix = home.path() / "prefix";
        std::filesystem::create_directories(prefix / "bin");
        // The shipped unit file is what tells an installed program from one in a build tree. A
        // later agent(false) in the same home does not remove it, so a test has to stay with one
        // layout.
        if (installed) {
            std::filesystem::create_directories(prefix / "share/systemd/user");
            writeFile(prefix / "share/systemd/user/tolvane.varnel.agent.service", "installed");
        }
        // Replaces the subject of an earlier call, so a reference returned before is no longer
        // valid. Only the bin folder is made above: the program path names no existing file.
        subject = std::make_unique<SystemdLoginAgent>(SystemdLoginAgent::Setup{
            bus.bus(), prefix / "bin/varnel", userUnits(), home.path() / "config/autostart/varnel.desktop"});
        return *subject;
    }
    std::filesystem::path userUnits() const { return home.path() / "config/systemd/user"; }

    // Members are destroyed in reverse order: the subject goes before the bus whose connection it
    // was given, and the folder goes last.
    TempDir home;
    MockBus bus;
    std::unique_ptr<SystemdLoginAgent> subject;
};

// The complete message, with the manager's reason in the brackets at the end. It matches only when
// startManager was given exactly "Access denied by policy" as the failure.
const std::string refused = "the service manager refused. Try again, or add Varnel to your desktop's startup "
                            "programs. (Access denied by policy)";

TEST_F(SystemdLoginAgentTest, StatusIsTheUnitFileState) {
    // A masked unit reads as merely not registered. Only a unit that the manager does not know at
    // all, the empty state, is not found.
    const std::pair<const char*, AgentStatus> cases[] = {{"enabled", AgentStatus::enabled},
                                                         {"disabled", AgentStatus::notRegistered},
                                                         {"masked", AgentStatus::notRegistered},
                                                         {"", AgentStatus::notFound}};
    for (const auto& [state, status] : cases) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(startManager(state));
        EXPECT_EQ(agent(false).agentStatus(), status);
        // The next round starts a manager with another state under the same bus name, so this one
        // has to go first.
        ASSERT_TRUE(bus.stop(manager));
    }
}

TEST_F(SystemdLoginAgentTest, ProgramFromABuildTreeWritesItsOwnUnit) {
    ASSERT_TRUE(startManager(""));
    SystemdLoginAgent& a = agent(false);
    EXPECT_EQ(a.registerAgent(), std::nullopt);
    EXPECT_EQ(a.agentStatus(), AgentStatus::enabled);
    // The unit has to start this very program, so the whole text is compared with the one built
    // for its path.
    EXPECT_EQ(contents(userUnits() / "tolvane.varnel.agent.service"),
              agentUnitText(home.path() / "prefix/bin/varnel"));
    EXPECT_EQ(a.unregisterAgent(), std::nullopt);
    // Not registered, where a manager that starts out without the unit gives notFound.
    EXPECT_EQ(a.agentStatus(), AgentStatus::notRegistered);
}

TEST_F(SystemdLoginAgentTest, InstalledProgramEnablesTheUnitItShips) {
    ASSERT_TRUE(startManager("disabled"));
    SystemdLoginAgent& a = agent(true);
    EXPECT_EQ(a.registerAgent(), std::nullopt);
    EXPECT_EQ(a.agentStatus(), AgentStatus::enabled);
    // A copy in the user's folder would take precedence over the installed unit in systemd and
    // hide later versions of it.
    EXPECT_FALSE(std::filesystem::exists(userUnits() / "tolvane.varnel.agent.service"));
}

// A refusal says in plain words what went wrong and what to do, then the manager's own words.
TEST_F(SystemdLoginAgentTest, RefusalsCarryTheManagersReason) {
    ASSERT_TRUE(startManager("enabled", "Access denied by policy"));
    SystemdLoginAgent& a = agent(true);
    EXPECT_EQ(a.unregisterAgent(), refused);
    // A refused change must leave the reported status as it was.
    EXPECT_EQ(a.agentStatus(), AgentStatus::enabled);
}

TEST_F(SystemdLoginAgentTest, WithoutAManagerNothingIsRegistered) {
    // No manager is started here, so the bus is there but nobody owns the manager's name.
    SystemdLoginAgent& a = agent(true);
    EXPECT_EQ(a.agentStatus(), AgentStatus::notRegistered);
    const Failure failed = a.registerAgent();
    ASSERT_NE(failed, std::nullopt);
    // Only the fixed part is compared, up to the opening bracket. The reason that follows it is
    // left open.
    EXPECT_TRUE(
        failed->starts_with("the service manager (systemd --user) is not running in this session. Add "
                            "Varnel to your desktop's startup programs instead. ("))
        << *failed;
}

// A program from a build tree writes its unit to enable it; when the manager is not there or refuses, the
// unit and any folder made for it go again, and what was there before stays.
TEST_F(SystemdLoginAgentTest, AFailedEnableLeavesNoUnitBehind) {
    const auto unit = userUnits() / "tolvane.varnel.agent.service";
    for (bool managerThere : {false, true}) {
        for (bool folderThere : {false, true}) {
            SCOPED_TRACE(std::string(managerThere ? "refused" : "no manager") +
                         (folderThere ? ", folder there" : ""));
            // Each round begins without the config folder, so that nothing left by the round
            // before can pass for the result of this one.
            std::filesystem::remove_all(home.path() / "config");
            if (folderThere) {
                std::filesystem::create_directories(userUnits());
                // A unit of the user's own, which the clean-up must not take along with the one it
                // wrote.
                writeFile(userUnits() / "other.service", "[Service]\n");
            }
            if (managerThere) {
                ASSERT_TRUE(startManager("", "Access denied by policy"));
            }
            SystemdLoginAgent& a = agent(false);
            // Taken after agent(), which makes prefix/bin itself. Taken earlier, the comparison
            // below would fail on that folder.
            const auto before = home.tree();
            const Failure failed = a.registerAgent();
            ASSERT_NE(failed, std::nullopt);
            if (managerThere) {
                EXPECT_EQ(failed, refused);
            }
            EXPECT_FALSE(std::filesystem::exists(unit));
            // Comparing the whole tree also catches folders left behind: without a folder there
            // before, config/systemd/user must be gone again, and with one, other.service must
            // still be in it.
            EXPECT_EQ(home.tree(), before);
            if (managerThere) {
                ASSERT_TRUE(bus.stop(manager));
            }
        }
    }
}

TEST_F(SystemdLoginAgentTest, StoppingTheAgentStopsItsUnit) {
    ASSERT_TRUE(startManager("enabled"));
    ASSERT_EQ(bus.mock(manager, QStringLiteral("/org/freedesktop/systemd1"), QStringLiteral("AddMockUnit"),
                       {QStringLiteral("tolvane.varnel.agent.service")})
                  .type(),
              QDBusMessage::ReplyMessage);
    SystemdLoginAgent& a = agent(true);
    EXPECT_EQ(a.stopAgent(), std::nullopt);
    const auto calls =
        bus.calls(manager, QStringLiteral("/org/freedesktop/systemd1"), QStringLiteral("StopUnit"));
    // Checks that the calls could be read at all before counting them; exactly one stop is
    // expected.
    ASSERT_TRUE(calls && calls->size() == 1u);
    // The second argument is systemd's job mode: "replace" lets the stop take the place of a
    // conflicting job that is already queued.
    EXPECT_EQ(calls->front(),
              (QVariantList{QStringLiteral("tolvane.varnel.agent.service"), QStringLiteral("replace")}));
    EXPECT_EQ(a.agentStatus(), AgentStatus::enabled) << "start at login stays on";
}

TEST_F(SystemdLoginAgentTest, OlderAutostartEntry) {
    // No manager runs in this test: the older entry is judged and removed through its file alone.
    SystemdLoginAgent& a = agent(false);
    EXPECT_FALSE(a.legacyItemEnabled());
    std::filesystem::create_directories(home.path() / "config/autostart");
    writeFile(home.path() / "config/autostart/varnel.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(a.legacyItemEnabled());
    EXPECT_EQ(a.unregisterLegacyItem(), std::nullopt);
    EXPECT_FALSE(a.legacyItemEnabled());
}

// The user turns an autostart entry off inside it; such an entry is no registration to move.
TEST_F(SystemdLoginAgentTest, OlderAutostartEntryTurnedOffByTheUser) {
    // Either key turns the entry off, but only under its exact name and inside the [Desktop Entry]
    // group. Spaces around the key and value, letter case in the value and a carriage return at
    // the line's end do not matter, so "  Hidden = TRUE \r" counts as Hidden=true. Comment lines,
    // names such as Hidden[de] or X-Hidden, and lines before the group or in a later one leave the
    // entry on.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=varnel\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"# note\r\n[Desktop Entry]\r\n  Hidden = TRUE \r\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled = False\n", false},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\n# Hidden=true\n", true},
        {"[Desktop Entry]\nHidden[de]=true\nX-Hidden=true\n", true},
        {"[Desktop Entry]\nHidden=yes\n", true}, // not a boolean of the format
        {"[Desktop Entry]\nExec=varnel\n[Desktop Action off]\nHidden=true\n", true},
        {"Hidden=true\n[Desktop Entry]\n", true},
    };
    SystemdLoginAgent& a = agent(false);
    std::filesystem::create_directories(home.path() / "config/autostart");
    for (const auto& [text, enabled] : cases) {
        SCOPED_TRACE(text);
        // Overwrites the entry under the same agent, which must therefore look at the file again
        // on each call and not keep an earlier answer.
        writeFile(home.path() / "config/autostart/varnel.desktop", text);
        EXPECT_EQ(a.legacyItemEnabled(), enabled);
    }
}

} // namespace
} // namespace varnel::test
