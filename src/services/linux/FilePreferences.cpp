/*
 * Stores each preference as one file, root_/domain/key, whose bytes are the value. Both lookup and
 * write check the two names first; an unsafe name reads as an empty result without an error, and
 * makes write return false.
 */
#include "services/linux/FilePreferences.h"


namespace varnel::linux_platform {
namespace {

// Domains and keys name one file in one folder: never a path of their own.
bool safeComponent(std::string_view name) {
    // Joining an absolute path would discard root_ altogether, and a zero byte would end the name
    // early in system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

StoredValue FilePreferences::lookup(std::string_view domain, std::string_view key) {
    if (!safeComponent(domain) || !safeComponent(key)) return {};
    const std::filesystem::path file = root_ / domain / key;
    FileRead read = readRegularFile(file);
    if (read.error) return {std::nullopt, file.string() + ": " + *read.error};
    return {std::move(read.bytes), std::nullopt};
}

bool FilePreferences::write(std::string_view domain, std::string_view key, std::string_view value) {
    if (!safeComponent(domain) || !safeComponent(key)) return false;
    const std::filesystem::path folder = root_ / domain;
    if (!makePrivateFolders(folder)) return false;
    return replaceFileAtomically(folder / key, value, beforeRename_);
}

} // namespace varnel::linux_platform
