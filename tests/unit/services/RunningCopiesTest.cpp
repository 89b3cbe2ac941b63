// Running copies found through the registry and confirmed by /proc, so that a stale entry or a process
// id now used by another program is never taken for a copy.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "services/linux/CopyRegistry.h"
#include "services/linux/LinuxProcesses.h"
#include "services/linux/ProcFacts.h"
#include "support/TempDir.h"

namespace varnel::linux_platform {
namespace {

using test::TempDir;
using test::writeFile;

// A child process that waits to be ended; forked, so it runs the same program file as the test.
class Child {
  public:
    Child() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

TEST(RunningCopiesTest, ProcFactsDescribeThisProcess) {
    EXPECT_TRUE(processStartTime(::getpid()).has_value());
    EXPECT_EQ(processOwner(::getpid()), ::getuid());
    EXPECT_EQ(processExecutable(::getpid()), std::filesystem::canonical("/proc/self/exe"));
    EXPECT_EQ(processStartTime(0), std::nullopt);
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
    EXPECT_EQ(dir.tree(), (std::set<std::string>{"copies", "copies/" + std::to_string(::getpid()),
                                                  "copies/" + std::to_string(copy.pid()), "copies/.123.XXXXXX"}));
}

TEST(RunningCopiesTest, AnotherProgramIsNotACopy) {
    TempDir dir;
    CopyRegistry registry(dir.path(), "/usr/bin/some-other-program");
    Child child;
    ASSERT_TRUE(registry.add(child.pid()));
    EXPECT_TRUE(registry.others(::getpid()).empty());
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

TEST(RunningCopiesTest, TerminateEndsAConfirmedCopyOnly) {
    TempDir dir;
    LinuxProcesses processes({.registry = dir.path(), .executable = *processExecutable(::getpid())});
    Child copy;
    CopyRegistry(dir.path(), *processExecutable(::getpid())).add(copy.pid());
    ASSERT_EQ(processes.otherCopies(), std::vector<CopyId>{copy.pid()});
    processes.terminate(copy.pid());
    int status = 0;
    ASSERT_EQ(::waitpid(copy.pid(), &status, 0), copy.pid());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(processes.otherCopies().empty());
}

TEST(RunningCopiesTest, LaunchedProgramRunsOnItsOwn) {
    TempDir dir;
    const auto report = dir.path() / "report";
    // The program reports its session and parent; the session is its own, and its parent is not us.
    ASSERT_EQ(launchDetached("/bin/sh", {"-c", "echo $(cut -d' ' -f6 /proc/$$/stat) $PPID > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"",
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
