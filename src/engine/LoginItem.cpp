#include "engine/LoginItem.h"
#include "model/Text.h"

#include "model/SettingsStore.h"

namespace varnel::LoginItem {

bool enabled(LoginAgent& agent) { return agent.agentStatus() == AgentStatus::enabled; }

bool runningUnderAgent(Processes& processes) { return processes.environment("XPC_SERVICE_NAME") == label; }

std::optional<std::string> signingTeam(LoginAgent& agent) { return agent.signingTeam(); }

Failure set(const Context& c, bool on) {
    if (on) {
        Failure failed = c.agent.registerAgent();
        if (failed)
            c.log.log("Open at login change failed: " + clipped(*failed));
        else c.log.log("Open at login on (keep running)");
        return failed;
    }
    c.log.log("Open at login off");
    if (runningUnderAgent(c.processes)) {
        // Unregistering would end this copy with the agent: hand over to an independent copy first.
        (void)c.processes.launch({"--takeover"});
        LoginAgent& agent = c.agent;
        c.queue.after(2.0, [&agent] { (void)agent.unregisterAgent(); });
        return std::nullopt;
    }
    Failure failed = c.agent.unregisterAgent();
    if (failed) c.log.log("Open at login change failed: " + clipped(*failed));
    return failed;
}

void migrate(const Context& c) {
    if (!c.agent.legacyItemEnabled()) return;
    (void)c.agent.unregisterLegacyItem();
    if (Failure failed = c.agent.registerAgent())
        c.log.log("Agent register failed: " + clipped(*failed));
    else c.log.log("Moved login item to keep-running agent");
}

void reregisterIfSigningChanged(const Context& c) {
    const AgentStatus status = c.agent.agentStatus();
    if (status != AgentStatus::enabled && status != AgentStatus::requiresApproval) return;
    const std::optional<std::string> team = signingTeam(c.agent);
    if (!team) return;
    const std::optional<std::string> stored = c.preferences.read(appDomain, signingTeamKey);
    if (stored == team) return;

    // Under the agent with nothing stored yet, the registration is the one just made: only note the team.
    if (stored || !runningUnderAgent(c.processes)) {
        (void)c.agent.unregisterAgent();
        if (Failure failed = c.agent.registerAgent())
            c.log.log("Agent re-register failed: " + clipped(*failed));
        else c.log.log("Re-registered keep-running agent for team " + *team);
    }
    c.preferences.write(appDomain, signingTeamKey, *team);
}

} // namespace varnel::LoginItem
