#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// A build number text as a whole decimal number: an optional sign, then digits only. Anything else, or a
// value out of range, has no number.
std::optional<std::int64_t> buildNumber(std::string_view text);

// The version shown to the user: the one the program carries, or "1.0.0".
std::string appVersion(const std::optional<std::string>& carried);

} // namespace varnel
