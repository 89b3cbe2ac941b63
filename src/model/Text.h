#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

// The first `limit` bytes of the text or fewer, never splitting a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit);

// Text from outside (a network's name, another program's error) as it goes into a line of ours: at most
// `limit` bytes of it, cut on a character boundary and followed by "…" when cut, so one long name cannot
// swell every line that mentions it.
std::string clipped(std::string_view text, std::size_t limit = 248);

} // namespace varnel
