#include "linux/CopyRegistry.h"

#include <charconv>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/AtomicFile.h"
#include "linux/ProcFacts.h"

namespace varnel::linux_platform {
namespace {

std::optional<pid_t> pidFromName(const std::string& name) {
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::optional<unsigned long long> recordedStart(const std::string& text) {
    unsigned long long start = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, start);
    if (ec != std::errc() || (stop != end && std::string_view(stop, end) != "\n")) return std::nullopt;
    return start;
}

// Only a real folder of ours holds the registry: one reached through a link, or someone else's, could
// be another registry than the one the other copies use.
std::optional<std::string> notOurFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return "cannot be made";
    if (S_ISLNK(info.st_mode)) return "a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "not a folder";
    if (info.st_uid != ::getuid()) return "owned by another user";
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return "cannot be made private";
    return std::nullopt;
}

} // namespace

std::optional<std::string> CopyRegistry::prepare(const std::filesystem::path& folder) {
    makePrivateFolders(folder);
    return notOurFolder(folder);
}

bool CopyRegistry::add(pid_t self) {
    const auto start = processStartTime(self);
    if (!start || prepare(folder_)) return false;
    return replaceFileAtomically(folder_ / std::to_string(self), std::to_string(*start) + "\n").ok();
}

void CopyRegistry::remove(pid_t pid) {
    std::error_code error;
    std::filesystem::remove(folder_ / std::to_string(pid), error);
}

std::vector<pid_t> CopyRegistry::others(pid_t self) {
    std::vector<pid_t> copies;
    std::error_code error;
    if (notOurFolder(folder_)) return copies;
    for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
        const auto pid = pidFromName(item.path().filename().string());
        if (!pid) continue; // temporary files of a write in progress, or foreign files: leave them
        if (*pid == self) continue;
        const Entry entry = judge(*pid, item.path());
        if (entry == Entry::copy)
            copies.push_back(*pid);
        else if (entry == Entry::stale)
            remove(*pid);
    }
    return copies;
}

bool CopyRegistry::confirmed(pid_t pid) {
    return judge(pid, folder_ / std::to_string(pid)) == Entry::copy;
}

CopyRegistry::Entry CopyRegistry::judge(pid_t pid, const std::filesystem::path& entry) const {
    // Read without blocking and only as a regular file: anything else in its place is left alone.
    const FileRead read = readRegularFile(entry);
    if (!read.bytes) return Entry::other;
    const auto recorded = recordedStart(*read.bytes);
    const auto start = processStartTime(pid);
    if (!recorded || !start || *start != *recorded) return Entry::stale;
    // The process the entry was written for. It counts when it is ours and this program, wherever installed.
    const auto executable = processExecutable(pid);
    if (processOwner(pid) != ::getuid() || !executable || executable->filename() != name_)
        return Entry::other;
    return Entry::copy;
}

} // namespace varnel::linux_platform
