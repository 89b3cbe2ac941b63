#include "linux/ProcFacts.h"

#include <charconv>
#include <string>
#include <sys/stat.h>

#include "linux/AtomicFile.h"

namespace varnel::linux_platform {
namespace {

std::filesystem::path procPath(pid_t pid) {
    return std::filesystem::path("/proc") / std::to_string(pid);
}

} // namespace

std::optional<unsigned long long> startTimeOfStatLine(std::string_view line) {
    // The command name in parentheses may hold spaces and parentheses itself; fields after it are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    // The state is field 3 and the start time field 22.
    for (int index = 3;; ++index) {
        const std::size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const std::string_view field = rest.substr(0, rest.find_first_of(" \n"));
        rest.remove_prefix(field.size());
        if (index < 22) continue;
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
        return value;
    }
}

std::optional<unsigned long long> processStartTime(pid_t pid) {
    // Read without a stream: a C++ stream sets up the locale's facets, a cost idle never pays otherwise.
    const FileRead read = readRegularFile(procPath(pid) / "stat");
    if (!read.bytes) return std::nullopt;
    return startTimeOfStatLine(*read.bytes);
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
