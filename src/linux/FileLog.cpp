#include "linux/FileLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/AtomicFile.h"
#include "linux/XdgPaths.h"

namespace varnel::linux_platform {

std::filesystem::path FileLog::defaultPath() {
    return stateHome() / "varnel" / "Varnel.log";
}

void FileLog::prepare() {
    prepared_ = true;
    const std::filesystem::path folder = file_.parent_path();
    makePrivateFolders(folder);
    removeStaleTemporaries(folder);
}

void FileLog::append(const std::string& line) {
    if (!prepared_) prepare();
    std::optional<std::string> failed;
    if (dropped_ > 0) {
        // The gap is said in the log itself, under the time stamp of the line that ends it.
        const auto end = line.find("  ");
        const std::string stamp = end == std::string::npos ? std::string() : line.substr(0, end + 2);
        failed =
            write(stamp + std::to_string(dropped_) + " earlier line(s) could not be written to this log\n");
        if (!failed) dropped_ = 0;
    }
    if (!failed) failed = write(line);
    if (!failed) return;
    ++dropped_;
    if (!told_ && trouble_) {
        told_ = true;
        trouble_(*failed);
    }
}

std::optional<std::string> FileLog::write(std::string_view line) {
    auto failed = [this](int error) { return file_.string() + ": " + std::strerror(error); };
    const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return failed(errno);
        // No file yet: the first line becomes its whole content.
        makePrivateFolders(file_.parent_path());
        return replaceFileAtomically(file_, line).error;
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    // Over the limit, at the first line of a run or later: the line starts the file anew, in one step, so
    // a failure leaves the old file and drops only this line.
    if (sized && std::uintmax_t(before.st_size) > sizeLimit) {
        ::close(fd);
        return replaceFileAtomically(file_, line).error;
    }
    std::string_view rest = line;
    int error = 0;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        rest.remove_prefix(std::size_t(n));
    }
    // A full disk may take part of a line: take it back, so the next line does not run on from it.
    if (error != 0 && rest.size() < line.size() && sized) (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    if (error != 0) return failed(error);
    return std::nullopt;
}

} // namespace varnel::linux_platform
