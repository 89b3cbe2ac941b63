/*
 * Switches opening at login on or off by registering or unregistering the agent, and swaps an
 * older login registration for it. Switching off first asks whether the agent started this very
 * process, because that decides if the agent can go at once. Failures are logged here, and some
 * are also returned.
 */
#include "engine/LoginItem.h"
#include "model/Text.h"

namespace varnel::LoginItem {

bool enabled(LoginAgent& agent) {
    return agent.agentStatus() == AgentStatus::enabled;
}

bool runningUnderAgent(Processes& processes) {
    return processes.environment(std::string(agentVariable)) == label ||
           processes.environment(std::string(olderAgentVariable)) == label;
}

Failure set(const Context& c, bool on) {
    if (on) {
        Failure failed = c.agent.registerAgent();
        if (failed)
            c.log.log("Open at login change failed: " + clipped(*failed));
        else
            c.log.log("Open at login on (keep running)");
        return failed;
    }
    c.log.log("Open at login off");
    if (runningUnderAgent(c.processes)) {
        // Unregistering would end this copy with the agent: hand over to an independent copy first.
        (void)c.processes.launch({"--takeover"});
        // The task runs after this call has returned, so it captures the agent itself and not the
        // context, which may be gone by then.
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
    else
        c.log.log("Moved login item to keep-running agent");
}

} // namespace varnel::LoginItem
