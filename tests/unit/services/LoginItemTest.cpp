// Start at login: registering and unregistering the agent, moving the older registration over, and
// registering again when the signing team changes.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/LoginItem.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

// A service manager that remembers what it was asked, signed by a team of our choice.
class FakeAgent final : public LoginAgent {
  public:
    AgentStatus agentStatus() override { return status; }
    Failure registerAgent() override {
        calls.push_back("register");
        if (!failure) status = AgentStatus::enabled;
        return failure;
    }
    Failure unregisterAgent() override {
        calls.push_back("unregister");
        if (!failure) status = AgentStatus::notRegistered;
        return failure;
    }
    bool legacyItemEnabled() override { return legacy; }
    Failure unregisterLegacyItem() override {
        calls.push_back("unregister legacy");
        return failure;
    }
    Failure stopAgent() override {
        calls.push_back("stop");
        return failure;
    }
    std::optional<std::string> signingTeam() override { return team; }

    AgentStatus status = AgentStatus::notRegistered;
    bool legacy = false;
    std::optional<std::string> team;
    Failure failure;
    std::vector<std::string> calls;
};

struct Rig {
    std::ostringstream out;
    sim::SimPlatform sim{out, Instant{1767603600.0}};
    FakeAgent agent;
    ActivityLog log{sim.world, sim.log, false};

    LoginItem::Context context() { return {agent, sim.processes, sim.world, sim.preferences, log}; }
    void underAgent(const char* value = "tolvane.varnel.agent") { sim.processes.variables["XPC_SERVICE_NAME"] = value; }
    std::optional<std::string> storedTeam() { return sim.preferences.read("tolvane.varnel", "agentSigningTeam"); }
    // The printed output without time stamps.
    std::string printed() const {
        std::string text, line;
        std::istringstream in(out.str());
        while (std::getline(in, line)) text += (line.starts_with("> ") ? line : line.substr(21)) + "\n";
        return text;
    }
};

TEST(LoginItemTest, RunningUnderAgentNeedsTheExactServiceName) {
    Rig rig;
    EXPECT_FALSE(LoginItem::runningUnderAgent(rig.sim.processes));
    rig.underAgent("tolvane.varnel.agent.other");
    EXPECT_FALSE(LoginItem::runningUnderAgent(rig.sim.processes));
    rig.underAgent();
    EXPECT_TRUE(LoginItem::runningUnderAgent(rig.sim.processes));
}

TEST(LoginItemTest, SigningTeamDecisions) {
    struct Case {
        const char* name;
        AgentStatus status;
        std::optional<std::string> team, stored;
        bool underAgent;
        bool reregisters;
        std::optional<std::string> storedAfter;
    };
    const Case cases[] = {
        {"first team, started by agent: recorded only", AgentStatus::enabled, "TEAM1", std::nullopt, true, false,
         "TEAM1"},
        {"first team, started by hand", AgentStatus::enabled, "TEAM1", std::nullopt, false, true, "TEAM1"},
        {"team changed", AgentStatus::enabled, "TEAM2", "TEAM1", true, true, "TEAM2"},
        {"team changed, awaiting approval", AgentStatus::requiresApproval, "TEAM2", "TEAM1", false, true, "TEAM2"},
        {"same team, awaiting approval", AgentStatus::requiresApproval, "TEAM1", "TEAM1", false, false, "TEAM1"},
        {"agent not registered", AgentStatus::notRegistered, "TEAM2", "TEAM1", false, false, "TEAM1"},
        {"agent not found", AgentStatus::notFound, "TEAM2", std::nullopt, false, false, std::nullopt},
        {"unsigned program", AgentStatus::enabled, std::nullopt, std::nullopt, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.agent.status = c.status;
        rig.agent.team = c.team;
        if (c.stored) rig.sim.preferences.write("tolvane.varnel", "agentSigningTeam", *c.stored);
        if (c.underAgent) rig.underAgent();
        LoginItem::reregisterIfSigningChanged(rig.context());
        const std::vector<std::string> expected =
            c.reregisters ? std::vector<std::string>{"unregister", "register"} : std::vector<std::string>{};
        EXPECT_EQ(rig.agent.calls, expected);
        EXPECT_EQ(rig.printed(), c.reregisters ? "Re-registered keep-running agent for team " + *c.team + "\n" : "");
        EXPECT_EQ(rig.storedTeam(), c.storedAfter);
    }
}

TEST(LoginItemTest, FailedReregistrationStillRecordsTheTeam) {
    Rig rig;
    rig.agent.status = AgentStatus::enabled;
    rig.agent.team = "TEAM2";
    rig.agent.failure = "Operation not permitted";
    rig.sim.preferences.write("tolvane.varnel", "agentSigningTeam", "TEAM1");
    LoginItem::reregisterIfSigningChanged(rig.context());
    EXPECT_EQ(rig.printed(), "Agent re-register failed: Operation not permitted\n");
    EXPECT_EQ(rig.storedTeam(), "TEAM2");
}

TEST(LoginItemTest, SetRegistersOrUnregistersAndLogsFailures) {
    Rig rig;
    LoginItem::set(rig.context(), true);
    EXPECT_TRUE(LoginItem::enabled(rig.agent));
    LoginItem::set(rig.context(), false);
    EXPECT_FALSE(LoginItem::enabled(rig.agent));
    rig.agent.failure = "Access denied";
    LoginItem::set(rig.context(), true);
    LoginItem::set(rig.context(), false);
    EXPECT_EQ(rig.printed(), "Open at login on (keep running)\n"
                             "Open at login off\n"
                             "Open at login change failed: Access denied\n"
                             "Open at login off\n"
                             "Open at login change failed: Access denied\n");
}

TEST(LoginItemTest, OffUnderTheAgentHandsOverThenUnregistersQuietly) {
    Rig rig;
    rig.underAgent();
    rig.agent.status = AgentStatus::enabled;
    rig.agent.failure = "Access denied"; // the late unregistration's failure is not logged
    LoginItem::set(rig.context(), false);
    EXPECT_EQ(rig.printed(), "Open at login off\n> launch --takeover\n");
    EXPECT_TRUE(rig.agent.calls.empty());
    rig.sim.world.runFor(1.9);
    EXPECT_TRUE(rig.agent.calls.empty());
    rig.sim.world.runFor(0.1);
    EXPECT_EQ(rig.agent.calls, std::vector<std::string>{"unregister"});
    EXPECT_EQ(rig.printed(), "Open at login off\n> launch --takeover\n");
}

TEST(LoginItemTest, MigrationMovesTheOlderRegistration) {
    struct Case {
        bool legacy;
        Failure failure;
        std::vector<std::string> calls;
        std::string printed;
    };
    const Case cases[] = {
        {false, std::nullopt, {}, ""},
        {true, std::nullopt, {"unregister legacy", "register"}, "Moved login item to keep-running agent\n"},
        {true, "No such unit", {"unregister legacy", "register"}, "Agent register failed: No such unit\n"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.agent.legacy = c.legacy;
        rig.agent.failure = c.failure;
        LoginItem::migrate(rig.context());
        EXPECT_EQ(rig.agent.calls, c.calls);
        EXPECT_EQ(rig.printed(), c.printed);
    }
}

} // namespace
} // namespace varnel
