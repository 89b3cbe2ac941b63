#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnel::linux_platform {

// The keep-running agent as a systemd user unit: started at login and again whenever the program ends.
inline constexpr std::string_view agentUnitName = "tolvane.varnel.agent.service";

// The unit file that runs the program at `executable`.
std::string agentUnitText(const std::filesystem::path& executable);

// The unit that an installed program ships beside it: <prefix>/share/systemd/user/<unit>.
std::filesystem::path installedAgentUnit(const std::filesystem::path& executable);

// The older registration that only opened the program at login: an XDG autostart entry.
std::filesystem::path autostartEntry(const std::filesystem::path& configHome);

} // namespace varnel::linux_platform
