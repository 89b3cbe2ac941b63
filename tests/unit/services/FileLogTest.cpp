// The activity log file: size control at the first line and while running, folder creation, appending whole
// lines, and lines that cannot be written.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ActivityLog.h"
#include "linux/FileLog.h"
#include "support/TempDir.h"

namespace varnel::linux_platform {
namespace {

using test::contents;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

class FileLogTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(file.parent_path()); }

    // In a child process: a line appended by someone who may not write the file; 0 when the file kept its
    // content and the reason was told.
    int appendAsOther(bool root) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
        FileLog log(file);
        std::string why;
        log.onTrouble([&](const std::string& told) { why = told; });
        log.append("2026-01-05 09:00:00  new\n");
        if (contents(file) != "2026-01-05 08:00:00  earlier\n") return 1;
        return why == file.string() + ": Permission denied" ? 0 : 2;
    }

    // In a child process: a line that does not fit, then one after room came back; 0 when neither is torn.
    int appendOnAFullDisk(const std::string& first) {
        // The file size limit stands for the full disk: a write past it is cut short, the next one fails.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit full{first.size() + 10, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &full);
        FileLog log(file);
        std::string why;
        log.onTrouble([&](const std::string& told) { why = told; });
        log.append("2026-01-05 09:00:01  a line longer than the room that is left\n");
        if (contents(file) != first || log.dropped() != 1) return 1;
        if (why != file.string() + ": File too large") return 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        log.append("2026-01-05 09:00:02  room again\n");
        return contents(file) ==
                       first + "2026-01-05 09:00:02  1 earlier line(s) could not be written to this log\n"
                               "2026-01-05 09:00:02  room again\n"
                   ? 0
                   : 4;
    }

    TempDir temp;
    fs::path file = temp.path() / "state" / "varnel" / "Varnel.log";
};

TEST_F(FileLogTest, SizeIsCheckedAgainstTheLimitAtTheFirstLine) {
    struct Case {
        std::uintmax_t size;
        bool kept;
    } cases[] = {
        {0, true}, {4'999'999, true}, {5'000'000, true}, {5'000'001, false}, {6'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string old(c.size, 'o');
        if (c.size) old.back() = '\n';
        writeFile(file, old);

        FileLog log(file);
        log.append("first\n");
        if (c.kept) {
            EXPECT_EQ(fs::file_size(file), c.size + 6);
            EXPECT_TRUE(contents(file) == old + "first\n");
        } else {
            EXPECT_EQ(contents(file), "first\n");
        }
    }
}

// While running too: the first line that would go into a file already over the limit starts it anew.
TEST_F(FileLogTest, IsCutWhileRunningOnceItGrowsPastTheLimit) {
    struct Case {
        std::uintmax_t size;
        std::string left;
    } cases[] = {
        {4'999'996, "three\n"},      // "one" brings it to the limit, "two" past it
        {5'000'000, "two\nthree\n"}, // "one" brings it past the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        writeFile(file, std::string(c.size, 'o'));
        FileLog log(file);
        for (const char* line : {"one\n", "two\n", "three\n"})
            log.append(line);
        ASSERT_EQ(fs::file_size(file), c.left.size());
        EXPECT_EQ(contents(file), c.left);
        EXPECT_EQ(log.dropped(), 0u);
    }
}

// Lines dropped before the cut are still said, first thing in the new file.
TEST_F(FileLogTest, TheGapIsSaidInAFileStartedAnew) {
    fs::create_directories(file / "inside");
    FileLog log(file);
    log.append("2026-01-05 09:00:00  lost\n");
    fs::remove_all(file);
    writeFile(file, std::string(5'000'001, 'o'));
    log.append("2026-01-05 09:00:01  kept\n");
    EXPECT_EQ(contents(file), "2026-01-05 09:00:01  1 earlier line(s) could not be written to this log\n"
                              "2026-01-05 09:00:01  kept\n");
    EXPECT_EQ(log.dropped(), 0u);
}

TEST_F(FileLogTest, FirstLineCreatesTheFileAndLaterLinesAppend) {
    FileLog log(file);
    EXPECT_FALSE(fs::exists(file));
    log.append("a\n");
    EXPECT_EQ(contents(file), "a\n");
    log.append("b\n");
    log.append("c\n");
    EXPECT_EQ(contents(file), "a\nb\nc\n");
    EXPECT_EQ(temp.tree(), (std::set<std::string>{"state", "state/varnel", "state/varnel/Varnel.log"}))
        << "no temporary file is left behind";
}

TEST_F(FileLogTest, CreatesAMissingFolderForOwnerOnly) {
    fs::remove_all(temp.path() / "state");
    mode_t old = ::umask(022); // what a user usually has; the folder must not follow it
    FileLog log(file);
    log.append("hello\n");
    ::umask(old);
    ASSERT_TRUE(fs::is_directory(file.parent_path()));
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(contents(file), "hello\n");
}

TEST_F(FileLogTest, AFolderThatCannotBeMadeDropsTheLineAndSaysWhy) {
    fs::remove_all(temp.path() / "state");
    writeFile(temp.path() / "state", "a file where the folder belongs");
    FileLog log(file);
    std::vector<std::string> told;
    log.onTrouble([&](const std::string& why) { told.push_back(why); });
    EXPECT_NO_THROW(log.append("lost\n"));
    EXPECT_EQ(temp.tree(), (std::set<std::string>{"state"}));
    EXPECT_EQ(told, (std::vector<std::string>{file.string() + ": Not a directory"}));
}

// Something in the file's place that cannot be written: the line is dropped, the reason told once, and
// once the file can be written again the gap is said in it.
TEST_F(FileLogTest, LinesThatCannotBeWrittenAreCountedAndToldOnce) {
    fs::create_directories(file / "inside");
    FileLog log(file);
    std::vector<std::string> told;
    log.onTrouble([&](const std::string& why) { told.push_back(why); });
    for (const char* line :
         {"2026-01-05 09:00:00  one\n", "2026-01-05 09:00:01  two\n", "2026-01-05 09:00:02  three\n"})
        log.append(line);
    EXPECT_EQ(log.dropped(), 3u);
    EXPECT_EQ(told, (std::vector<std::string>{file.string() + ": Is a directory"}));
    EXPECT_TRUE(fs::is_directory(file / "inside")) << "what is in the file's place stays";

    fs::remove_all(file);
    log.append("2026-01-05 09:00:03  four\n");
    EXPECT_EQ(contents(file), "2026-01-05 09:00:03  3 earlier line(s) could not be written to this log\n"
                              "2026-01-05 09:00:03  four\n");
    EXPECT_EQ(log.dropped(), 0u);
    EXPECT_EQ(told.size(), 1u);
}

// A log that is there but may not be opened for writing is never written over: only a missing file is
// made anew. Root may write anything, so as root the log belongs to nobody and the writer is nobody.
TEST_F(FileLogTest, ALogThatCannotBeOpenedIsLeftAlone) {
    writeFile(file, "2026-01-05 08:00:00  earlier\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        for (fs::path p = file.parent_path(); p != temp.path().parent_path(); p = p.parent_path())
            fs::permissions(p, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        ASSERT_EQ(::chown(file.parent_path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    ::chmod(file.c_str(), 0400);
    EXPECT_EXIT(std::_Exit(appendAsOther(root)), ::testing::ExitedWithCode(0), "");
}

// On a full disk a write may take part of a line: it is taken back, so no line is torn and the next one
// starts on a line of its own.
TEST_F(FileLogTest, ALineIsWrittenWholeOrNotAtAll) {
    const std::string first = "2026-01-05 09:00:00  first\n";
    writeFile(file, first);
    EXPECT_EXIT(std::_Exit(appendOnAFullDisk(first)), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace varnel::linux_platform
