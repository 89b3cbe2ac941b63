#include "linux/LinuxProcesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/LoginItem.h"
#include "linux/AtomicFile.h"

namespace varnel::linux_platform {
namespace {

// Through syscall(): glibc 2.36 declares its wrappers without C linkage for C++.
int pidfdOpen(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}
bool pidfdSignal(int fd, int number) {
    return ::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0) == 0;
}

} // namespace

LinuxProcesses::LinuxProcesses(Setup setup) : setup_(std::move(setup)) {}

std::filesystem::path LinuxProcesses::buildFileBeside(const std::filesystem::path& executable) {
    return executable.parent_path().parent_path() / "share" / "varnel" / "build";
}

CopyRegistry& LinuxProcesses::registry() {
    if (!registry_) registry_.emplace(registryFolder(), setup_.executable);
    return *registry_;
}

// A refused folder would turn the one-copy rule off: every copy refuses it alike and meets in the fallback.
std::filesystem::path LinuxProcesses::registryFolder() const {
    auto say = [this](const std::string& line) {
        if (setup_.log) setup_.log(line);
    };
    std::filesystem::path folder = setup_.registry;
    std::optional<std::string> refused = CopyRegistry::prepare(folder);
    if (refused && !setup_.fallbackRegistry.empty() && setup_.fallbackRegistry != folder) {
        say("Copy registry " + folder.string() + " refused (" + *refused + "), using " +
            setup_.fallbackRegistry.string());
        folder = setup_.fallbackRegistry;
        refused = CopyRegistry::prepare(folder);
    }
    if (refused)
        say("Copy registry " + folder.string() + " refused (" + *refused + "), other copies not looked for");
    return folder;
}

void LinuxProcesses::announce() {
    CopyRegistry& copies = registry();
    if (copies.add(::getpid())) removeStaleTemporaries(copies.folder());
}

std::optional<std::string> LinuxProcesses::environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::vector<CopyId> LinuxProcesses::otherCopies() {
    std::vector<CopyId> copies;
    for (pid_t pid : registry().others(::getpid()))
        copies.push_back(pid);
    return copies;
}

void LinuxProcesses::terminate(CopyId copy) {
    const auto pid = pid_t(copy);
    if (killConfirmed(pid)) registry().remove(pid);
}

bool LinuxProcesses::killConfirmed(pid_t pid) {
    // Checked again just before: the copy may have ended and its process id gone to someone else. A pidfd
    // opened first holds on to the process checked, so the signal cannot reach a newcomer with its id.
    const int fd = pidfdOpen(pid);
    if (fd < 0 && errno == ESRCH) return false;
    // Without pidfds (an older kernel, or a sandbox refusing them) the check stays just before the signal.
    if (fd < 0) return registry().confirmed(pid) && ::kill(pid, SIGKILL) == 0;
    // Asked first to end by itself, so that it says why in the log and saves what waits; killed when it
    // has not ended within 3 s. A pidfd turns readable when its process has ended.
    bool ended = false;
    if (registry().confirmed(pid) && pidfdSignal(fd, SIGUSR1)) {
        pollfd exited{fd, POLLIN, 0};
        ended = ::poll(&exited, 1, 3000) == 1 || pidfdSignal(fd, SIGKILL);
    }
    ::close(fd);
    return ended;
}

void LinuxProcesses::sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Failure LinuxProcesses::launch(const std::vector<std::string>& arguments) {
    // Under the agent a plain child would stay in the agent's unit and end with it. The copy that takes
    // over ends this one at once; it starts only after this copy has unregistered the agent (2 s after it
    // asked for the new copy), so the agent is gone for good and the service manager does not bring this
    // copy back.
    if (LoginItem::runningUnderAgent(*this)) return launchDetached(setup_.executable, arguments, 3.0);
    return launchDetached(setup_.executable, arguments, std::nullopt);
}

void LinuxProcesses::exit(int status) {
    registry().remove(::getpid());
    std::fflush(nullptr);
    // Settings and the log are written through at every change; nothing is left to tidy up.
    ::_exit(status);
}

void LinuxProcesses::quit() {
    registry().remove(::getpid());
    if (setup_.quit) setup_.quit();
}

bool LinuxProcesses::FileStamp::operator==(const FileStamp& other) const {
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

std::optional<std::string> LinuxProcesses::installedBuild() {
    // An install replaces the file (a new inode) or writes it (new times, and a new size as it grows): any
    // of these reads it again. The change time moves with every write, so no one can set it back.
    struct stat info;
    if (::stat(setup_.buildFile.c_str(), &info) != 0) {
        buildStamp_.reset();
        installed_.reset();
        return std::nullopt;
    }
    const FileStamp stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    if (buildStamp_ && *buildStamp_ == stamp) return installed_;
    const FileRead read = readRegularFile(setup_.buildFile);
    buildStamp_ = stamp;
    installed_.reset();
    // Its first line; an empty file holds none.
    if (read.bytes && !read.bytes->empty()) installed_ = read.bytes->substr(0, read.bytes->find('\n'));
    return installed_;
}

Failure launchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::optional<double> ownUnitAfter) {
    std::vector<std::string> words;
    if (ownUnitAfter)
        words = {"systemd-run",
                 "--user",
                 "--collect",
                 "--quiet",
                 "--on-active=" + std::to_string(int(*ownUnitAfter * 1000)) + "ms",
                 "--"};
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const char* file = argv[0];

    // Fork twice so the program is adopted by init (or the session's subreaper) and never waited for here.
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execvp(file, argv.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

} // namespace varnel::linux_platform
