#pragma once

#include <optional>

#include "engine/Estimate.h"

namespace varnel::sim {

// The walk's readings replayed through an engine on the simulated platform: nothing when a device was
// not heard enough to replay.
std::optional<LockEstimate> estimateLocks(const EstimateRequest& request);

} // namespace varnel::sim
