#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/Platform.h"
#include "services/ActivityLog.h"

namespace varnel::LoginItem {

// Start at login: the keep-running agent and the process's relation to it.
inline constexpr std::string_view label = "tolvane.varnel.agent";

bool enabled(LoginAgent& agent);
bool runningUnderAgent(LoginAgent& agent);
// The running program's signing team; Linux programs carry none.
std::optional<std::string> signingTeam(LoginAgent& agent);
// Registers (true) or unregisters (false) the agent.
void set(LoginAgent& agent, ActivityLog& log, bool on);
// Moves an older open-at-login registration over to the agent.
void migrate(LoginAgent& agent, ActivityLog& log);
// Registers the agent again when the program's signing team has changed.
void reregisterIfSigningChanged(LoginAgent& agent, Preferences& preferences, ActivityLog& log);

} // namespace varnel::LoginItem
