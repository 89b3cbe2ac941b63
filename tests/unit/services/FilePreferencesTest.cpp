// Preferences as one file per key under a root folder, replaced atomically.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "linux/FilePreferences.h"
#include "support/TempDir.h"

namespace varnel::linux_platform {
namespace {

using test::contents;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

class FilePreferencesTest : public ::testing::Test {
  protected:
    TempDir temp;
    fs::path root = temp.path() / "config";
};

TEST_F(FilePreferencesTest, ReadsBackWhatWasWritten) {
    FilePreferences prefs(root);
    EXPECT_FALSE(prefs.read("tolvane.varnel", "settings.v1")) << "nothing stored yet";

    const std::string bytes("{\"a\":1}\n\0\xFF tail", 14);
    ASSERT_TRUE(prefs.write("tolvane.varnel", "settings.v1", bytes));
    EXPECT_EQ(contents(root / "tolvane.varnel" / "settings.v1"), bytes);
    EXPECT_EQ(prefs.read("tolvane.varnel", "settings.v1"), bytes);

    // A shorter value replaces the whole file; an empty value is a value, not an absent one.
    ASSERT_TRUE(prefs.write("tolvane.varnel", "settings.v1", "{}"));
    EXPECT_EQ(prefs.read("tolvane.varnel", "settings.v1"), "{}");
    ASSERT_TRUE(prefs.write("tolvane.varnel", "other", ""));
    EXPECT_EQ(prefs.read("tolvane.varnel", "other"), "");

    // Domains are separate.
    EXPECT_FALSE(prefs.read("tolvane.pellow", "settings.v1"));
    ASSERT_TRUE(prefs.write("tolvane.pellow", "settings.v1", "theirs"));
    EXPECT_EQ(prefs.read("tolvane.varnel", "settings.v1"), "{}");

    EXPECT_EQ(temp.tree(),
              (std::set<std::string>{"config", "config/tolvane.varnel", "config/tolvane.varnel/settings.v1",
                                     "config/tolvane.varnel/other", "config/tolvane.pellow",
                                     "config/tolvane.pellow/settings.v1"}))
        << "no temporary file is left behind";
}

// Only a missing file is "nothing stored"; something else in its place is an error to report, read without
// ever blocking (a FIFO would hold an ordinary open until someone writes to it).
TEST_F(FilePreferencesTest, OnlyAMissingFileIsAbsentAndOnlyARegularFileIsRead) {
    FilePreferences prefs(root);
    const fs::path folder = root / "tolvane.varnel";
    fs::create_directories(folder / "settings.v1");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

    const StoredValue missing = prefs.lookup("tolvane.varnel", "absent");
    EXPECT_FALSE(missing.bytes);
    EXPECT_FALSE(missing.error);
    for (const char* key : {"settings.v1", "fifo"}) {
        SCOPED_TRACE(key);
        const StoredValue other = prefs.lookup("tolvane.varnel", key);
        EXPECT_FALSE(other.bytes);
        ASSERT_TRUE(other.error);
        EXPECT_EQ(*other.error, (folder / key).string() + ": not a regular file");
    }
}

TEST_F(FilePreferencesTest, FoldersArePrivateWhateverTheUmask) {
    const mode_t before = ::umask(022);
    const bool written = FilePreferences(root / "deeper").write("tolvane.varnel", "settings.v1", "{}").ok();
    ::umask(before);
    ASSERT_TRUE(written);
    for (const fs::path& folder : {root, root / "deeper", root / "deeper" / "tolvane.varnel"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_EQ(fs::status(root / "deeper" / "tolvane.varnel" / "settings.v1").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Saves killed half-way leave ".<name>.XXXXXX" behind; the old ones go, a write in progress stays, and
// nothing else in the folder is touched.
TEST_F(FilePreferencesTest, StaleTemporaryFilesOfOurWritesAreRemoved) {
    const fs::path folder = root / "tolvane.varnel";
    fs::create_directories(folder);
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const char* name : {".settings.v1.a1B2c3", ".settings.v1.Zz9Yy8", ".settings.v1.fresh1",
                             "settings.v1", ".settings.v1.too-long", ".hidden", "notes.a1B2c3"}) {
        writeFile(folder / name, "x");
        if (std::string(name) != ".settings.v1.fresh1") fs::last_write_time(folder / name, old);
    }
    fs::create_directories(folder / ".folder.q1w2e3");
    fs::last_write_time(folder / ".folder.q1w2e3", old);

    removeStaleTemporaries(folder);
    EXPECT_EQ(temp.tree(),
              (std::set<std::string>{
                  "config", "config/tolvane.varnel", "config/tolvane.varnel/.settings.v1.fresh1",
                  "config/tolvane.varnel/settings.v1", "config/tolvane.varnel/.settings.v1.too-long",
                  "config/tolvane.varnel/.hidden", "config/tolvane.varnel/notes.a1B2c3",
                  "config/tolvane.varnel/.folder.q1w2e3"}));
}

TEST_F(FilePreferencesTest, RefusesNamesThatAreNotOneComponent) {
    // Each name pair, if used as a path, would reach the planted file beside it.
    fs::create_directories(root / "d");
    struct Case {
        std::string domain, key;
        fs::path reaches;
    } cases[] = {
        {"..", "secret", temp.path() / "secret"},
        {"../x", "k", temp.path() / "x" / "k"},
        {"d", "../../secret", temp.path() / "secret"},
        {"a/b", "k", root / "a" / "b" / "k"},
        {"d", "a/b", root / "d" / "a" / "b"},
        {".", "k", root / "k"},
        {temp.path().string(), "secret", temp.path() / "secret"}, // absolute: would replace the root
        {"d", (temp.path() / "secret").string(), temp.path() / "secret"},
        {std::string("d\0x", 3), "k", root / "d" / "k"},
    };
    for (const auto& c : cases) {
        fs::create_directories(c.reaches.parent_path());
        writeFile(c.reaches, "planted");
    }
    // Names that are not a file name at all.
    const std::pair<std::string, std::string> bare[] = {
        {"", "k"}, {"d", ""}, {"d", "."}, {"d", ".."}, {"..", ".."}};
    const auto before = temp.tree();

    FilePreferences prefs(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain + " | " + c.key);
        EXPECT_FALSE(prefs.read(c.domain, c.key));
        EXPECT_FALSE(prefs.write(c.domain, c.key, "written"));
        EXPECT_EQ(contents(c.reaches), "planted");
    }
    for (const auto& [domain, key] : bare) {
        SCOPED_TRACE(domain + " | " + key);
        EXPECT_FALSE(prefs.read(domain, key));
        EXPECT_FALSE(prefs.write(domain, key, "written"));
    }
    EXPECT_EQ(temp.tree(), before) << "nothing was created anywhere";
}

TEST_F(FilePreferencesTest, CrashBeforeRenameLeavesTheOldDocument) {
    const fs::path folder = root / "tolvane.varnel";
    ASSERT_TRUE(FilePreferences(root).write("tolvane.varnel", "settings.v1", "old document"));

    int calls = 0;
    FilePreferences crashing(root, [&](const fs::path& temporary) {
        ++calls;
        // The new bytes are complete beside the target before they may replace it.
        EXPECT_EQ(temporary.parent_path(), folder);
        EXPECT_NE(temporary.filename(), "settings.v1");
        EXPECT_EQ(contents(temporary), "new document");
        EXPECT_EQ(contents(folder / "settings.v1"), "old document");
        return false;
    });
    EXPECT_FALSE(crashing.write("tolvane.varnel", "settings.v1", "new document"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(crashing.read("tolvane.varnel", "settings.v1"), "old document");
    EXPECT_EQ(temp.tree(),
              (std::set<std::string>{"config", "config/tolvane.varnel", "config/tolvane.varnel/settings.v1"}))
        << "the temporary file is removed";

    // With the hook letting it through, the new document replaces the old one and nothing is left over.
    FilePreferences passing(root, [&](const fs::path&) { return ++calls, true; });
    EXPECT_TRUE(passing.write("tolvane.varnel", "settings.v1", "new document"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(passing.read("tolvane.varnel", "settings.v1"), "new document");
    EXPECT_EQ(temp.tree().size(), 3u);
}

// A failed write says what could not be written and why, in the system's words.
TEST_F(FilePreferencesTest, AFailedWriteNamesTheFileAndTheReason) {
    const fs::path target = root / "tolvane.varnel" / "settings.v1";
    fs::create_directories(target / "inside");
    const WriteResult written = FilePreferences(root).write("tolvane.varnel", "settings.v1", "x");
    EXPECT_EQ(written.error, target.string() + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(FilePreferencesTest, WriteFailsWhenTheFolderCannotBeMade) {
    writeFile(root, "a file where the root folder belongs");
    FilePreferences prefs(root);
    EXPECT_EQ(prefs.write("tolvane.varnel", "settings.v1", "x").error,
              (root / "tolvane.varnel").string() + ": cannot be made a folder");
    EXPECT_FALSE(prefs.read("tolvane.varnel", "settings.v1"));
    EXPECT_EQ(temp.tree(), (std::set<std::string>{"config"}));
}

} // namespace
} // namespace varnel::linux_platform
