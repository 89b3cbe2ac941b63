#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ActivityLog.h"
#include "engine/Platform.h"

namespace varnel::LoginItem {

// Start at login, as a keep-running agent of the service manager.
inline constexpr std::string_view label = "tolvane.varnel.agent";
// The agent's unit names the agent in this variable of the process it starts.
inline constexpr std::string_view agentVariable = "VARNEL_AGENT";
// Units written by older builds name it in this one, and stay installed across updates.
inline constexpr std::string_view olderAgentVariable = "XPC_SERVICE_NAME";

// What registering and unregistering use.
struct Context {
    LoginAgent& agent;
    Processes& processes;
    MainQueue& queue;
    ActivityLog& log;
};

bool enabled(LoginAgent& agent);
// The service manager started this process for the agent.
bool runningUnderAgent(Processes& processes);

// Registers (true) or unregisters (false) the agent; what went wrong, when it did.
Failure set(const Context& context, bool on);
// Moves an older open-at-login registration over to the agent.
void migrate(const Context& context);

} // namespace varnel::LoginItem
