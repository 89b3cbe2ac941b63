/*
 * Replaces files in one step, clears leftovers of interrupted replacements, creates private
 * folders and reads regular files. A replacement writes a hidden sibling file, syncs it, renames
 * it over the target and then syncs the folder. The cleanup recognises those siblings by the same
 * name pattern, so the pattern and its check must change together. Failures come back as return
 * values carrying the system's reason where there is one.
 */
#include "linux/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::linux_platform {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero return does not set errno, so a reason is supplied for the caller to report.
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Makes the rename itself durable. Failure is ignored because the new file is already in place by
// then.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ".<name>.XXXXXX" with six characters of mkstemp's alphabet.
bool temporaryName(const std::string& name) {
    // The shortest match is nine characters, as in ".a.XXXXXX", where the second dot sits at index
    // 2.
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

} // namespace

WriteResult replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                  const std::function<bool(const std::filesystem::path&)>& beforeRename) {
    auto failed = [&](const char* why) { return WriteResult{target.string() + ": " + why}; };
    // The sibling shares the target's folder because rename cannot cross file systems.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return failed(std::strerror(errno));
    std::filesystem::path temporary = pattern;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno. A close error counts only if the
    // earlier steps succeeded, so the first reason is kept.
    int error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    const bool abandoned = ok && beforeRename && !beforeRename(temporary);
    if (ok && !abandoned && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false, error = errno;
    if (!ok || abandoned) {
        ::unlink(temporary.c_str());
        return failed(abandoned ? "abandoned before it replaced the old file" : std::strerror(error));
    }
    syncFolder(target.parent_path());
    return {};
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    // A folder that cannot be opened yields an end iterator, so nothing is removed.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (!temporaryName(item.path().filename().string())) continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link fails the regular file test and stays.
        if (::lstat(item.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid())
            continue;
        std::error_code ignored;
        const auto written = std::filesystem::last_write_time(item.path(), ignored);
        if (ignored || now - written < age) continue;
        std::filesystem::remove(item.path(), ignored);
    }
}

bool makePrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    // Parents come first; the comparison with its own parent ends the recursion at the root.
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !makePrivateFolders(folder.parent_path()))
        return false;
    // EEXIST passes because another process may have just created it; the final check rejects a
    // non-folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(folder, error);
}

FileRead readRegularFile(const std::filesystem::path& file) {
    // Non-blocking, so a FIFO put in the file's place cannot hold us up; then only a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file leaves both fields unset, whereas an empty file returns an empty string
        // in bytes.
        if (errno == ENOENT) return {};
        return {std::nullopt, std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {std::nullopt, "not a regular file"};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int failed = errno;
            ::close(fd);
            return {std::nullopt, std::strerror(failed)};
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return {std::move(bytes), std::nullopt};
}

} // namespace varnel::linux_platform
