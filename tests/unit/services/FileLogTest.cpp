// The activity log file: size control at the first line, folder creation, and plain appending.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "services/ActivityLog.h"
#include "support/TempDir.h"
#include "services/linux/FileLog.h"

namespace varnel::linux_platform {
namespace {

using test::contents;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

class FileLogTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(file.parent_path()); }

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
        log.append("second\n");
        if (c.kept) {
            EXPECT_EQ(fs::file_size(file), c.size + 13);
            EXPECT_EQ(contents(file), old + "first\nsecond\n");
        } else {
            EXPECT_EQ(contents(file), "first\nsecond\n");
        }
    }
}

TEST_F(FileLogTest, GrowsPastTheLimitUntilTheNextStart) {
    writeFile(file, std::string(5'000'000, 'o'));
    {
        FileLog log(file);
        log.append("one\n");
        log.append("two\n"); // now past the limit: no check until the next start
        EXPECT_EQ(fs::file_size(file), 5'000'008u);
    }
    FileLog nextStart(file);
    nextStart.append("three\n");
    EXPECT_EQ(contents(file), "three\n");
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

TEST_F(FileLogTest, AFolderThatCannotBeMadeLosesTheLineQuietly) {
    fs::remove_all(temp.path() / "state");
    writeFile(temp.path() / "state", "a file where the folder belongs");
    FileLog log(file);
    EXPECT_NO_THROW(log.append("lost\n"));
    EXPECT_EQ(temp.tree(), (std::set<std::string>{"state"}));
}

TEST_F(FileLogTest, MessageWithALineFeedStaysOneLine) {
    FileLog log(file);
    log.append(activityLogLine(Instant{1710072000.0}, "first part\nsecond part"));
    EXPECT_EQ(contents(file), "2024-03-10 12:00:00  first part\\nsecond part\n");
}

} // namespace
} // namespace varnel::linux_platform
