#pragma once

#include <string>
#include <vector>

#include "engine/Platform.h"

namespace varnel::SingleInstance {

// Lets only one copy run. A copy started by the agent or with "--takeover" ends the others; any other copy
// gives way to the one already running and ends the process. Screenshot mode runs beside a normal copy.
// Returns false when this process has been told to end.
bool enforce(Processes& processes, const std::vector<std::string>& arguments);

} // namespace varnel::SingleInstance
