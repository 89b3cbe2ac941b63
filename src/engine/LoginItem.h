#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/Platform.h"
#include "engine/ActivityLog.h"

namespace varnel::LoginItem {

// Start at login, as a keep-running agent of the service manager.
inline constexpr std::string_view label = "tolvane.varnel.agent";
// The signing team the agent was last registered for.
inline constexpr std::string_view signingTeamKey = "agentSigningTeam";

// What registering and unregistering use.
struct Context {
    LoginAgent& agent;
    Processes& processes;
    MainQueue& queue;
    Preferences& preferences;
    ActivityLog& log;
};

bool enabled(LoginAgent& agent);
// The service manager started this process for the agent: it names the agent in XPC_SERVICE_NAME.
bool runningUnderAgent(Processes& processes);
std::optional<std::string> signingTeam(LoginAgent& agent);

// Registers (true) or unregisters (false) the agent; what went wrong, when it did.
Failure set(const Context& context, bool on);
// Moves an older open-at-login registration over to the agent.
void migrate(const Context& context);
// Registers the agent again when the program's signing team has changed.
void reregisterIfSigningChanged(const Context& context);

} // namespace varnel::LoginItem
