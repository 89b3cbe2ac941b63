#pragma once

#include <filesystem>

namespace varnel::linux_platform {

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::filesystem::path configHome();
// $XDG_STATE_HOME, or ~/.local/state.
std::filesystem::path stateHome();

} // namespace varnel::linux_platform
