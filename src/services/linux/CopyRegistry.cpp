/*
 * Keeps one small file per running process in a folder and checks it against what the system says
 * of that process id. A copy calls add for itself; others then walks the folder, confirms the
 * entries and deletes those that fail. Only the start time is recorded, while owner and program
 * file are compared live in confirmed.
 */
#include "services/linux/CopyRegistry.h"

#include <charconv>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "services/linux/AtomicFile.h"
#include "services/linux/ProcFacts.h"

namespace varnel::linux_platform {
namespace {

std::optional<pid_t> pidFromName(const std::string& name) {
    pid_t pid = 0;
    // from_chars stops at the first character that does not fit, so the whole name must be used
    // up: "1234" gives 1234, while "1234.tmp", "0" and "-5" give nothing.
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// Our own folder, usable only by us: made when missing, refused when someone else owns it.
bool privateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in this place is refused even when it leads
    // to a folder of our own.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    return (info.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

bool CopyRegistry::add(pid_t self) {
    const auto start = processStartTime(self);
    if (!start || !privateFolder(folder_)) return false;
    return replaceFileAtomically(folder_ / std::to_string(self), std::to_string(*start) + "\n");
}

void CopyRegistry::remove(pid_t pid) {
    std::error_code error;
    std::filesystem::remove(folder_ / std::to_string(pid), error);
}

std::vector<pid_t> CopyRegistry::others(pid_t self) {
    std::vector<pid_t> copies;
    std::error_code error;
    struct stat info {};
    if (::lstat(folder_.c_str(), &info) != 0 || info.st_uid != ::getuid()) return copies;
    for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
        const auto pid = pidFromName(item.path().filename().string());
        if (!pid) continue; // temporary files of a write in progress, or foreign files: leave them
        if (*pid == self) continue;
        if (confirmed(*pid, item.path())) copies.push_back(*pid);
        else remove(*pid);
    }
    return copies;
}

bool CopyRegistry::confirmed(pid_t pid) { return confirmed(pid, folder_ / std::to_string(pid)); }

bool CopyRegistry::confirmed(pid_t pid, const std::filesystem::path& entry) {
    std::ifstream file(entry);
    unsigned long long recorded = 0;
    if (!(file >> recorded)) return false;
    // When no start time can be had, the optional is empty and equals no recorded number, so the
    // entry fails.
    return processStartTime(pid) == recorded && processOwner(pid) == ::getuid() &&
           processExecutable(pid) == executable_;
}

} // namespace varnel::linux_platform
