/*
 * Keeps each preference in a file of its own, found by joining root, domain and key. Reading and
 * writing both check the two names before touching the disk, while location only builds the path.
 */
#include "linux/FilePreferences.h"

namespace varnel::linux_platform {
namespace {

// Domains and keys name one file in one folder: never a path of their own.
bool safeComponent(std::string_view name) {
    // Without the last test a key such as "a\0b" would reach the system calls as "a", since they
    // stop at the first zero byte.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

StoredValue FilePreferences::lookup(std::string_view domain, std::string_view key) {
    // A refused name gives neither value nor error here, whereas write reports it.
    if (!safeComponent(domain) || !safeComponent(key)) return {};
    const std::filesystem::path file = root_ / domain / key;
    FileRead read = readRegularFile(file);
    if (read.error) return {std::nullopt, file.string() + ": " + *read.error};
    return {std::move(read.bytes), std::nullopt};
}

WriteResult FilePreferences::write(std::string_view domain, std::string_view key, std::string_view value) {
    if (!safeComponent(domain) || !safeComponent(key)) return {"not a name of a file: " + std::string(key)};
    const std::filesystem::path folder = root_ / domain;
    if (!makePrivateFolders(folder)) return {folder.string() + ": cannot be made a folder"};
    return replaceFileAtomically(folder / key, value, beforeRename_);
}

std::string FilePreferences::location(std::string_view domain, std::string_view key) {
    return (root_ / domain / key).string();
}

} // namespace varnel::linux_platform
