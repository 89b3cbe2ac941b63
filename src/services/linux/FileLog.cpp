/*
 * Appends lines to a log file; once per object, before the first line, the folder is readied and
 * an oversized file dropped, and the size is not looked at again.
 */
#include "services/linux/FileLog.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "services/linux/AtomicFile.h"
#include "services/linux/XdgPaths.h"

namespace varnel::linux_platform {

std::filesystem::path FileLog::defaultPath() { return stateHome() / "varnel" / "Varnel.log"; }

void FileLog::prepare() {
    prepared_ = true;
    const std::filesystem::path folder = file_.parent_path();
    makePrivateFolders(folder);
    removeStaleTemporaries(folder);
    std::error_code ec;
    // On failure file_size returns the largest possible number, so without the look at ec a
    // missing file would count as too big.
    auto size = std::filesystem::file_size(file_, ec);
    if (!ec && size > sizeLimit) std::filesystem::remove(file_, ec);
}

void FileLog::append(const std::string& line) {
    if (!prepared_) prepare();
    int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        // No file yet: the first line becomes its whole content.
        replaceFileAtomically(file_, line);
        return;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
        // write may take only part of the line: of 100 bytes with 60 taken, the loop goes on with
        // the last 40.
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        rest.remove_prefix(std::size_t(n));
    }
    ::close(fd);
}

} // namespace varnel::linux_platform
