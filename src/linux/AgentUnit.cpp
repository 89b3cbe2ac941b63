/*
 * Builds the text of the systemd user unit and the paths where startup registrations live. Nothing
 * here touches the disk: callers get strings and paths back.
 */
#include "linux/AgentUnit.h"

#include "linux/AgentUnitTemplate.h"

namespace varnel::linux_platform {
namespace {

// One word of an ExecStart= line: quoted, with the characters systemd treats specially escaped.
std::string execWord(const std::string& word) {
    std::string quoted = "\"";
    for (char c : word) {
        // The added character goes in before the original, so a%b"c becomes "a%%b\"c" with the
        // outer quotes.
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%'; // specifiers
        if (c == '$') quoted += '$'; // environment variables
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string agentUnitText(const std::filesystem::path& executable) {
    std::string text(agentUnitTemplate);
    constexpr std::string_view slot = "@EXEC_START@";
    // The template must contain the slot, since replace throws std::out_of_range when find returns
    // npos.
    text.replace(text.find(slot), slot.size(), execWord(executable.string()));
    return text;
}

std::filesystem::path installedAgentUnit(const std::filesystem::path& executable) {
    // Two steps up drop the program name and its folder: /usr/bin/x gives /usr.
    return executable.parent_path().parent_path() / "share" / "systemd" / "user" / std::string(agentUnitName);
}

std::filesystem::path autostartEntry(const std::filesystem::path& configHome) {
    return configHome / "autostart" / "varnel.desktop";
}

} // namespace varnel::linux_platform
