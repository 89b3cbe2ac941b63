// The activity log's line format, screenshot mode, and where the Linux files live.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/ActivityLog.h"
#include "linux/FileLog.h"
#include "linux/XdgPaths.h"
#include "support/TempDir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class Environment {
  public:
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        ::tzset();
    }
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
        ::tzset();
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ActivityLogLine, StampTwoSpacesMessageLineFeed) {
    Environment env;
    env.set("TZ", "UTC");
    struct Case {
        double unix;
        std::string message;
        std::string expected;
    } cases[] = {
        {1710090243.0, "Screen locked", "2024-03-10 17:04:03  Screen locked\n"},
        // Zero-padded fields; a fraction of a second never rounds up.
        {978307200.0 + 86400 + 3 * 3600 + 4 * 60 + 5.999, "x", "2001-01-02 03:04:05  x\n"},
        {-0.5, "before the epoch", "1969-12-31 23:59:59  before the epoch\n"},
        {0, "", "1970-01-01 00:00:00  \n"},
        // The message is copied as it is: no pattern letters, no printf, no trimming.
        {0, "yyyy-MM-dd HH:mm:ss %s %d \\n ", "1970-01-01 00:00:00  yyyy-MM-dd HH:mm:ss %s %d \\n \n"},
        {0, "Caf\xC3\xA9 -75 dBm \xC2\xB7 10 s", "1970-01-01 00:00:00  Caf\xC3\xA9 -75 dBm \xC2\xB7 10 s\n"},
        // Except control characters, which a device's name may carry: one event stays one line, and a
        // terminal showing the log gets no escape sequences.
        {0, "two\nlines", "1970-01-01 00:00:00  two\\nlines\n"},
        {0, std::string("a\r\tb\0c\x1B[2Jd\x7F", 12), "1970-01-01 00:00:00  a\\r\\tb\\x00c\\x1B[2Jd\\x7F\n"},
        {0, "nel\xC2\x85 csi\xC2\x9B ls\xE2\x80\xA8 ps\xE2\x80\xA9 dash\xE2\x80\x93 bad\xFF\xC2",
         "1970-01-01 00:00:00  nel\\u0085 csi\\u009B ls\\u2028 ps\\u2029 dash\xE2\x80\x93 bad\xFF\xC2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(activityLogLine(Instant{c.unix}, c.message), c.expected);
    }
}

TEST(ActivityLogLine, StampIsLocalTime) {
    Environment env;
    env.set("TZ", "EST5"); // five hours behind UTC, no daylight saving rules needed
    EXPECT_EQ(activityLogLine(Instant{1710072000.0}, "noon UTC"), "2024-03-10 07:00:00  noon UTC\n");
    env.set("TZ", "JST-9");
    EXPECT_EQ(activityLogLine(Instant{1710072000.0}, "noon UTC"), "2024-03-10 21:00:00  noon UTC\n");
}

class FixedClock final : public Clock {
  public:
    Steady now() const override { return Steady{at.unix}; }
    Instant wall() const override { return at; }
    Instant at{1710072000.0};
};

class RecordingSink final : public LogSink {
  public:
    void append(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST(ActivityLog, WritesStampedLinesOutsideScreenshotMode) {
    Environment env;
    env.set("TZ", "UTC");
    FixedClock clock;
    RecordingSink sink;
    ActivityLog log(clock, sink, false);
    log.log("Varnel started");
    clock.at = clock.at + 61.5;
    log.log("Screen locked");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"2024-03-10 12:00:00  Varnel started\n",
                                                    "2024-03-10 12:01:01  Screen locked\n"}));
    // However long the names a message holds, its line stays bounded.
    log.log(std::string(1'000'000, 'x'));
    EXPECT_EQ(sink.lines.back(),
              "2024-03-10 12:01:01  " + std::string(ActivityLog::longestMessage, 'x') + "\u2026\n");
}

TEST(ActivityLog, ScreenshotModeWritesNothing) {
    FixedClock clock;
    RecordingSink sink;
    ActivityLog quiet(clock, sink, true);
    quiet.log("Varnel started");
    EXPECT_TRUE(sink.lines.empty());

    // Not even the log's folder appears.
    test::TempDir temp;
    linux_platform::FileLog file(temp.path() / "varnel" / "Varnel.log");
    ActivityLog quietFile(clock, file, true);
    quietFile.log("Varnel started");
    EXPECT_TRUE(temp.tree().empty());
}

TEST(XdgPaths, FollowTheVariablesAndFallBackToHome) {
    struct Case {
        const char* config;
        const char* state;
        const char* expectedConfig;
        const char* expectedLog;
    } cases[] = {
        {"/cfg", "/st", "/cfg", "/st/varnel/Varnel.log"},
        {nullptr, nullptr, "/home/ann/.config", "/home/ann/.local/state/varnel/Varnel.log"},
        {"", "", "/home/ann/.config", "/home/ann/.local/state/varnel/Varnel.log"},
        // Relative values are ignored, as the base directory rules require.
        {"rel/cfg", "rel/st", "/home/ann/.config", "/home/ann/.local/state/varnel/Varnel.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        Environment env;
        env.set("HOME", "/home/ann");
        env.set("XDG_CONFIG_HOME", c.config);
        env.set("XDG_STATE_HOME", c.state);
        EXPECT_EQ(linux_platform::configHome(), fs::path(c.expectedConfig));
        EXPECT_EQ(linux_platform::FileLog::defaultPath(), fs::path(c.expectedLog));
    }
}

} // namespace
} // namespace varnel
