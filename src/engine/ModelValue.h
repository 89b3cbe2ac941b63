#pragma once

#include <optional>
#include <string>

#include "engine/Central.h"

namespace varnel {

// The model identifier in a Model Number String value: valid UTF-8, trimmed of white space and control
// characters (line ends, NUL) at both ends; nothing when the value is not UTF-8 or nothing remains.
std::optional<std::string> modelFromValue(const Bytes& value);

} // namespace varnel
