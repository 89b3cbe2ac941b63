#pragma once

#include <optional>
#include <string_view>

#include "model/Records.h"

namespace varnel {

// A kind from an advertised name: "Apple Watch" is a watch, "Work iPhone" a phone.
DeviceKind guessKind(std::string_view name);
// A kind from a model identifier such as "iPhone15,2"; nothing when no known prefix matches.
std::optional<DeviceKind> kindFromModel(std::string_view model);

} // namespace varnel
