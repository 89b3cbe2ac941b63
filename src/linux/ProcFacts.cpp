#include "linux/ProcFacts.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace varnel::linux_platform {
namespace {

std::filesystem::path procPath(pid_t pid) {
    return std::filesystem::path("/proc") / std::to_string(pid);
}

} // namespace

std::optional<unsigned long long> processStartTime(pid_t pid) {
    std::ifstream file(procPath(pid) / "stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    // The command name in parentheses may hold spaces and parentheses itself; fields after it are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The state is field 3 and the start time field 22.
    for (int index = 3; index < 22; ++index)
        if (!(fields >> field)) return std::nullopt;
    unsigned long long start = 0;
    if (!(fields >> start)) return std::nullopt;
    return start;
}

std::optional<uid_t> processOwner(pid_t pid) {
    struct stat info {};
    if (::stat(procPath(pid).c_str(), &info) != 0) return std::nullopt;
    return info.st_uid;
}

std::optional<std::filesystem::path> processExecutable(pid_t pid) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(procPath(pid) / "exe", error).string();
    if (error || target.empty()) return std::nullopt;
    constexpr std::string_view replaced = " (deleted)";
    if (target.ends_with(replaced)) target.resize(target.size() - replaced.size());
    return std::filesystem::path(target);
}

} // namespace varnel::linux_platform
