#include "services/LoginItem.h"

namespace varnel::LoginItem {

bool enabled(LoginAgent& agent) { return agent.agentEnabled(); }
bool runningUnderAgent(LoginAgent& agent) { return agent.runningUnderAgent(); }
std::optional<std::string> signingTeam(LoginAgent&) { return std::nullopt; }

// Registration goes through the service manager, which the agent adapter will reach; until it does,
// these leave the registration as it is.
void set(LoginAgent&, ActivityLog&, bool) {}
void migrate(LoginAgent&, ActivityLog&) {}
void reregisterIfSigningChanged(LoginAgent&, Preferences&, ActivityLog&) {}

} // namespace varnel::LoginItem
