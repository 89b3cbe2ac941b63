#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// What a text prompt hands back for the text the user confirmed: without leading and trailing spaces and
// tabs (line breaks stay), or nothing when that leaves it empty and an empty answer is not allowed.
std::optional<std::string> promptAnswer(std::string_view typed, bool allowEmpty);

} // namespace varnel
