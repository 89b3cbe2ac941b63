// Start at login: knowing the agent started us, registering and unregistering it, and moving the older
// registration over.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/LoginItem.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

// A service manager that remembers what it was asked.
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

    AgentStatus status = AgentStatus::notRegistered;
    bool legacy = false;
    // One value answers every request alike: empty means success, a text is the reason for
    // failure. A test can't make one request fail and the next succeed without changing it in
    // between.
    Failure failure;
    std::vector<std::string> calls;
};

struct Rig {
    std::ostringstream out;
    sim::SimPlatform sim{out, Instant{1767603600.0}};
    FakeAgent agent;
    ActivityLog log{sim.world, sim.log, false};

    LoginItem::Context context() { return {agent, sim.processes, sim.world, log}; }
    void underAgent() { sim.processes.variables["VARNEL_AGENT"] = "tolvane.varnel.agent"; }
    // The printed output without time stamps.
    std::string printed() const {
        std::string text, line;
        std::istringstream in(out.str());
        while (std::getline(in, line))
            text += (line.starts_with("> ") ? line : line.substr(21)) + "\n";
        return text;
    }
};

// Units written by older builds name the agent in the older variable and stay installed: either names it.
TEST(LoginItemTest, RunningUnderAgentNeedsTheAgentsExactName) {
    struct Case {
        std::map<std::string, std::string> variables;
        bool underAgent;
    };
    const Case cases[] = {
        {{}, false},
        {{{"VARNEL_AGENT", "tolvane.varnel.agent"}}, true},
        {{{"XPC_SERVICE_NAME", "tolvane.varnel.agent"}}, true},
        {{{"VARNEL_AGENT", "tolvane.varnel.agent.other"}}, false},
        {{{"XPC_SERVICE_NAME", "tolvane.varnel"}}, false},
        {{{"VARNEL_AGENT", ""}, {"XPC_SERVICE_NAME", "tolvane.varnel.agent"}}, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.sim.processes.variables = c.variables;
        EXPECT_EQ(LoginItem::runningUnderAgent(rig.sim.processes), c.underAgent)
            << ::testing::PrintToString(c.variables);
    }
}

TEST(LoginItemTest, SetRegistersOrUnregistersAndLogsFailures) {
    Rig rig;
    LoginItem::set(rig.context(), true);
    EXPECT_TRUE(LoginItem::enabled(rig.agent));
    LoginItem::set(rig.context(), false);
    EXPECT_FALSE(LoginItem::enabled(rig.agent));
    // From here the two directions differ: a failed switch on logs only the failure, while a
    // failed switch off logs "Open at login off" first and the failure after it.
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
    // Simulated time, so nothing really waits. The unregistration is due 2 seconds after the
    // switch: absent at 1.9, present once another 0.1 has passed.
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
    // In the last case both requests fail, yet registration is still tried after the older item
    // could not be removed, and the one line printed speaks of the registration.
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
