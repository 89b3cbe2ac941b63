// Running copies found through the registry and confirmed by /proc, so that a stale entry or a process
// id now used by another program is never taken for a copy.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "linux/CopyRegistry.h"
#include "linux/LinuxProcesses.h"
#include "linux/ProcFacts.h"
#include "support/TempDir.h"

namespace varnel::linux_platform {
namespace {

using test::TempDir;
using test::writeFile;

// A process of ours, killed and waited for at the end.
class Process {
  public:
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Ends it with SIGTERM; true when it lived to receive that, so nothing killed it before.
    bool aliveUntilEnded() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool alive =
            ::waitpid(pid_, &status, 0) == pid_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        pid_ = -1;
        return alive;
    }

  protected:
    Process() = default;
    pid_t pid_ = -1;
};

// A child process that waits to be ended; forked, so it runs the same program file as the test.
class Child : public Process {
  public:
    // A child that ignores the request to end stays until it is killed.
    explicit Child(bool deaf = false) {
        // Ignored before the fork, so the child cannot hear the request before it ignores it.
        const auto before = ::signal(SIGUSR1, deaf ? SIG_IGN : SIG_DFL);
        pid_ = ::fork();
        if (pid_ == 0)
            for (;;)
                ::pause();
        ::signal(SIGUSR1, before);
    }
};

// `program 1000` run from a copy of it at `file`, the file deleted once it runs when `deleted`: /proc
// then names it "<file> (deleted)".
class Running : public Process {
  public:
    Running(const std::filesystem::path& program, const std::filesystem::path& file, bool deleted) {
        std::filesystem::copy_file(program, file);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(file.c_str(), file.c_str(), "1000", nullptr);
            ::_exit(127);
        }
        // The pipe closes on exec: from then on /proc shows the new program.
        ::close(ready[1]);
        char byte;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        if (deleted) std::filesystem::remove(file);
    }
};

std::filesystem::perms permissions(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
}

TEST(RunningCopiesTest, ProcFactsDescribeThisProcess) {
    EXPECT_TRUE(processStartTime(::getpid()).has_value());
    EXPECT_EQ(processOwner(::getpid()), ::getuid());
    EXPECT_EQ(processExecutable(::getpid()), std::filesystem::canonical("/proc/self/exe"));
    EXPECT_EQ(processStartTime(0), std::nullopt);
}

// The start time is field 22, counted past the command name, which may hold spaces and parentheses.
TEST(RunningCopiesTest, StartTimeIsReadPastAnyCommandName) {
    const std::string after = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";
    const std::vector<std::pair<std::string, std::optional<unsigned long long>>> cases = {
        {"42 (varnel)" + after + "987654 100 200\n", 987654},
        {"42 (a) b (c) d)" + after + "31 100 200\n", 31},
        {"42 (varnel)" + after + "5\n", 5},
        {"42 (varnel)" + after, std::nullopt},
        {"42 (varnel)" + after + "12x 100\n", std::nullopt},
        {"42 (varnel)" + after + "-3 100\n", std::nullopt},
        {"42 varnel S 1 2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, start] : cases)
        EXPECT_EQ(startTimeOfStatLine(line), start) << line;
}

TEST(RunningCopiesTest, OnlyConfirmedCopiesCountAndStaleEntriesGo) {
    TempDir dir;
    const auto folder = dir.path() / "copies";
    CopyRegistry registry(folder, *processExecutable(::getpid()));
    Child copy, stranger;
    ASSERT_GT(copy.pid(), 0);
    ASSERT_TRUE(registry.add(::getpid()));
    ASSERT_TRUE(registry.add(copy.pid()));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // An entry whose process id now belongs to a process started at another time.
    writeFile(folder / std::to_string(stranger.pid()), "1\n");
    // An entry of a process that has ended, and one that says nothing.
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    writeFile(folder / std::to_string(ended), std::to_string(*processStartTime(::getpid())) + "\n");
    writeFile(folder / "123456789", "");
    writeFile(folder / ".123.XXXXXX", "a write in progress");

    EXPECT_EQ(registry.others(::getpid()), std::vector<pid_t>{copy.pid()});
    EXPECT_EQ(dir.tree(),
              (std::set<std::string>{"copies", "copies/" + std::to_string(::getpid()),
                                     "copies/" + std::to_string(copy.pid()), "copies/.123.XXXXXX"}));
}

TEST(RunningCopiesTest, AnotherProgramIsNotACopy) {
    TempDir dir;
    CopyRegistry registry(dir.path(), "/usr/bin/some-other-program");
    Child child;
    ASSERT_TRUE(registry.add(child.pid()));
    EXPECT_TRUE(registry.others(::getpid()).empty());
}

// A copy is this program by its file name, wherever it was installed; an entry whose process lives on
// is kept even when that process is not a copy.
TEST(RunningCopiesTest, ACopyIsThisProgramByNameWhereverInstalled) {
    TempDir dir;
    const auto ours = *processExecutable(::getpid());
    Child forked; // runs our own program file
    Running moved("/bin/sleep", dir.path() / "sleep", true);
    ASSERT_GT(moved.pid(), 0);
    ASSERT_EQ(processExecutable(moved.pid()), dir.path() / "sleep");

    struct Case {
        std::filesystem::path executable; // the program the registry knows itself as
        std::vector<pid_t> copies;
    };
    const Case cases[] = {
        {"/usr/local/bin" / ours.filename(), {forked.pid()}},
        {"/usr/bin/sleep", {moved.pid()}},
        {"/usr/bin/some-other-program", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto folder = dir.path() / "copies";
        CopyRegistry registry(folder, c.executable);
        ASSERT_TRUE(registry.add(forked.pid()));
        ASSERT_TRUE(registry.add(moved.pid()));
        auto others = registry.others(::getpid());
        std::sort(others.begin(), others.end());
        EXPECT_EQ(others, c.copies);
        EXPECT_TRUE(std::filesystem::exists(folder / std::to_string(forked.pid())));
        EXPECT_TRUE(std::filesystem::exists(folder / std::to_string(moved.pid())));
        std::filesystem::remove_all(folder);
    }
}

// Only regular files are entries: a FIFO named like a copy must not hold the start up. The lookups run
// in a child that an alarm ends should they block.
TEST(RunningCopiesTest, AFifoInTheRegistryIsSkipped) {
    TempDir dir;
    Child copy;
    const auto ours = *processExecutable(::getpid());
    CopyRegistry registry(dir.path(), ours);
    ASSERT_EQ(::mkfifo((dir.path() / std::to_string(copy.pid())).c_str(), 0600), 0);
    const pid_t checker = ::fork();
    if (checker == 0) {
        ::alarm(30);
        const bool skipped = registry.others(::getpid()).empty() && !registry.confirmed(copy.pid());
        ::_exit(skipped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocked or counted the FIFO";
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / std::to_string(copy.pid())));
}

// A registry folder that cannot be trusted gives way to the one every copy falls back to, with one line
// saying why, so the one-copy rule still holds.
TEST(RunningCopiesTest, AnUntrustedRegistryFolderFallsBack) {
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path&)> plant;
    };
    const Case cases[] = {
        {"a symbolic link",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directories(folder.parent_path().parent_path() / "elsewhere");
             std::filesystem::create_directory_symlink("../elsewhere", folder);
         }},
        {"not a folder", [](const std::filesystem::path& folder) { test::writeFile(folder, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const auto folder = dir.path() / "run" / "copies";
        const auto fallback = dir.path() / "state" / "varnel" / "copies";
        std::filesystem::create_directories(folder.parent_path());
        c.plant(folder);
        std::vector<std::string> lines;
        const auto ours = *processExecutable(::getpid());
        LinuxProcesses processes({.registry = folder,
                                  .fallbackRegistry = fallback,
                                  .executable = ours,
                                  .log = [&](std::string_view line) { lines.emplace_back(line); }});
        Child copy;
        ASSERT_TRUE(CopyRegistry(fallback, ours).add(copy.pid()));

        EXPECT_EQ(processes.otherCopies(), std::vector<CopyId>{copy.pid()});
        processes.announce();
        EXPECT_TRUE(std::filesystem::exists(fallback / std::to_string(::getpid())));
        EXPECT_EQ(lines, std::vector<std::string>{"Copy registry " + folder.string() + " refused (" + c.why +
                                                  "), using " + fallback.string()});
    }
}

// The runtime folders are private whatever the umask, and temporary files of writes killed half-way
// are cleared once they are old, while a write in progress is left alone.
TEST(RunningCopiesTest, AnnounceKeepsThePrivateRegistryTidy) {
    TempDir dir;
    const auto folder = dir.path() / "run" / "varnel" / "copies";
    LinuxProcesses processes({.registry = folder, .executable = *processExecutable(::getpid())});
    const mode_t umask = ::umask(0);
    processes.announce();
    ::umask(umask);
    for (const auto& made : {dir.path() / "run", folder.parent_path(), folder})
        EXPECT_EQ(permissions(made), std::filesystem::perms::owner_all) << made;

    test::writeFile(folder / ".4242.Ab12Cd", "killed half-way");
    std::filesystem::last_write_time(folder / ".4242.Ab12Cd",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    test::writeFile(folder / ".4243.Ef34Gh", "being written");
    processes.announce();
    EXPECT_FALSE(std::filesystem::exists(folder / ".4242.Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".4243.Ef34Gh"));
}

TEST(RunningCopiesTest, RefusesAFolderItDoesNotOwn) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
    TempDir dir;
    const auto folder = dir.path() / "copies";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    CopyRegistry registry(folder, *processExecutable(::getpid()));
    EXPECT_FALSE(registry.add(::getpid()));
    EXPECT_TRUE(registry.others(::getpid()).empty());
}

// A copy is asked to end (SIGUSR1, so that it can say why and save); one that does not is killed.
TEST(RunningCopiesTest, TerminateEndsAConfirmedCopyOnly) {
    for (bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "ignores the request" : "ends when asked");
        TempDir dir;
        LinuxProcesses processes({.registry = dir.path(), .executable = *processExecutable(::getpid())});
        Child copy(deaf);
        CopyRegistry(dir.path(), *processExecutable(::getpid())).add(copy.pid());
        ASSERT_EQ(processes.otherCopies(), std::vector<CopyId>{copy.pid()});
        processes.terminate(copy.pid());
        int status = 0;
        ASSERT_EQ(::waitpid(copy.pid(), &status, 0), copy.pid());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (deaf ? SIGKILL : SIGUSR1)) << status;
        EXPECT_TRUE(processes.otherCopies().empty());
    }
}

// Only a confirmed copy is signalled; the entry of a process that lives on stays.
TEST(RunningCopiesTest, TerminateLeavesAnythingElseAlone) {
    TempDir dir;
    const auto ours = *processExecutable(::getpid());
    Child stranger; // our program, but started at another time than its entry says
    Running other("/bin/sleep", dir.path() / "sleep", false);
    ASSERT_GT(other.pid(), 0);
    const auto folder = dir.path() / "copies";
    LinuxProcesses processes({.registry = folder, .executable = ours});
    CopyRegistry(folder, ours).add(other.pid());
    test::writeFile(folder / std::to_string(stranger.pid()), "1\n");

    processes.terminate(other.pid());
    processes.terminate(stranger.pid());
    EXPECT_TRUE(std::filesystem::exists(folder / std::to_string(other.pid())));
    EXPECT_TRUE(other.aliveUntilEnded());
    EXPECT_TRUE(stranger.aliveUntilEnded());
}

// The installed build is looked at every few seconds but read only when the file changed; each way an
// install changes it is still seen: written, replaced, rewritten with the same size and its modification
// time set back, removed.
TEST(RunningCopiesTest, InstalledBuildFollowsEveryChangeOfTheFile) {
    TempDir dir;
    const auto file = dir.path() / "build";
    LinuxProcesses processes({.registry = dir.path() / "copies", .buildFile = file});
    EXPECT_EQ(processes.installedBuild(), std::nullopt);

    test::writeFile(file, "41\n");
    EXPECT_EQ(processes.installedBuild(), "41");
    EXPECT_EQ(processes.installedBuild(), "41");

    test::writeFile(dir.path() / "build.new", "42\n");
    std::filesystem::rename(dir.path() / "build.new", file);
    EXPECT_EQ(processes.installedBuild(), "42");

    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Past the file system's clock tick, so the rewrite's change time differs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::writeFile(file, "43\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(processes.installedBuild(), "43");

    std::filesystem::remove(file);
    EXPECT_EQ(processes.installedBuild(), std::nullopt);
    test::writeFile(file, "44\n");
    EXPECT_EQ(processes.installedBuild(), "44");
}

TEST(RunningCopiesTest, LaunchedProgramRunsOnItsOwn) {
    TempDir dir;
    const auto report = dir.path() / "report";
    // The program reports its session and parent; the session is its own, and its parent is not us.
    ASSERT_EQ(launchDetached(
                  "/bin/sh",
                  {"-c", "echo $(cut -d' ' -f6 /proc/$$/stat) $PPID > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"",
                   report.string()},
                  std::nullopt),
              std::nullopt);
    for (int i = 0; i < 1000 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream words(test::contents(report));
    pid_t session = 0, parent = 0;
    ASSERT_TRUE(words >> session >> parent) << test::contents(report);
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(parent, ::getpid());
}

} // namespace
} // namespace varnel::linux_platform
