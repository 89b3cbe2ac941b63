#include "services/linux/FilePreferences.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::linux_platform {
namespace {

// Domains and keys name one file in one folder: never a path of their own.
bool safeComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const std::function<bool(const std::filesystem::path&)>& beforeRename) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    std::filesystem::path temporary = pattern;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && (!beforeRename || beforeRename(temporary));
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

std::optional<std::string> FilePreferences::read(std::string_view domain, std::string_view key) {
    if (!safeComponent(domain) || !safeComponent(key)) return std::nullopt;
    std::ifstream file(root_ / domain / key, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return std::move(bytes).str();
}

bool FilePreferences::write(std::string_view domain, std::string_view key, std::string_view value) {
    if (!safeComponent(domain) || !safeComponent(key)) return false;
    std::filesystem::path folder = root_ / domain;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    return replaceFileAtomically(folder / key, value, beforeRename_);
}

} // namespace varnel::linux_platform
