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

} // namespace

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
