// Lock programs run as real child processes, many at once: those that never end are ended with all they
// started, and leave no process or descriptor behind.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "linux/LockRequests.h"
#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using linux_platform::runLockProgram;

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each open descriptor of this process and what it is open on.
std::map<std::string, std::string> openDescriptors() {
    std::map<std::string, std::string> open;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec))
        open[entry.path().filename().string()] = fs::read_symlink(entry.path(), ec).string();
    return open;
}

// The processes of the machine, by pid, for which `keep` holds on their /proc folder.
template <typename Keep> std::set<std::string> processes(Keep keep) {
    std::set<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") == std::string::npos && keep(entry.path())) found.insert(pid);
    }
    return found;
}

// This process's children, zombies too: those not reaped yet.
std::set<std::string> children() {
    const std::string self = std::to_string(::getpid());
    return processes([&](const fs::path& proc) {
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        const std::string stat = readAll(proc / "stat");
        const auto end = stat.rfind(')');
        if (end == std::string::npos) return false;
        std::istringstream rest(stat.substr(end + 1));
        std::string state, parent;
        rest >> state >> parent;
        return parent == self;
    });
}

// Every process still running, wherever it is now, that has `mark` in its environment.
std::set<std::string> marked(const std::string& mark) {
    return processes(
        [&](const fs::path& proc) { return readAll(proc / "environ").find(mark) != std::string::npos; });
}

// A failed run leaves nothing running.
struct KillMarked {
    std::string mark;
    ~KillMarked() {
        for (const auto& pid : marked(mark))
            ::kill(std::stoi(pid), SIGKILL);
    }
};

TEST(LockRequestsTest, ProgramsThatNeverEndAreEndedWithAllTheyStartedAndAnswerNothing) {
    TempDir dir;
    // What the scripts start carries this mark in its environment: a grandchild left to another parent is
    // still found.
    const std::string mark = "VARNEL_LOCK_TEST=" + dir.path().string();
    const KillMarked cleanup{mark};
    auto script = [&](const char* name, const std::string& body) {
        const auto file = dir.path() / name;
        std::ofstream(file) << "#!/bin/sh\nexport " << mark << "\n" << body;
        fs::permissions(file, fs::perms::owner_all);
        return QString::fromStdString(file.string());
    };
    const QString programs[] = {
        script("hangs", "sleep 1000\n"),
        script("starts-a-child", "sleep 1000 &\nexec sleep 1000\n"),
        // SIGTERM alone ends none of these.
        script("ignores-sigterm", "trap '' TERM\nsleep 1000 &\nexec sleep 1000\n"),
    };
    QObject context;

    // Whatever Qt opens once, on its first child process, is open before we count.
    bool warmedUp = false;
    runLockProgram(&context, script("works", "exit 0\n"), {QStringLiteral("lock")},
                   [&](LockAnswer answer) { warmedUp = answer.kind == LockAnswer::Kind::asked; });
    ASSERT_TRUE(waitFor([&] { return warmedUp; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto descriptorsBefore = openDescriptors();
    const auto childrenBefore = children();

    int answers = 0;
    for (int i = 0; i < 100; ++i)
        runLockProgram(&context, programs[i % std::size(programs)], {QStringLiteral("lock")},
                       [&](LockAnswer) { ++answers; });

    auto left = [&] { return context.findChildren<QProcess*>().size(); };
    bool seen = false; // the mark finds them, else their end would prove nothing
    waitFor(
        [&] {
            const bool running = !marked(mark).empty();
            seen = seen || running;
            return !running && children() == childrenBefore && openDescriptors() == descriptorsBefore &&
                   left() == 0;
        },
        60000);
    EXPECT_TRUE(seen);
    EXPECT_EQ(marked(mark), std::set<std::string>{}) << "still running";
    EXPECT_EQ(children(), childrenBefore) << "not reaped";
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(left(), 0) << "processes not deleted";
    EXPECT_EQ(answers, 0) << "a program we ended answered";
}

} // namespace
} // namespace varnel::test
