#pragma once

#include <string>
#include <string_view>

#include "engine/Platform.h"
#include "model/Text.h"

namespace varnel {

// The message with every control character written as an escape (\n, \r, \t, \xHH, \uHHHH for C1
// controls and U+2028/U+2029), so that a device's name can neither split a line of the log nor send
// commands to a terminal that shows it. Everything else, invalid UTF-8 included, stays byte for byte.
std::string escapeControls(std::string_view message);

// "yyyy-MM-dd HH:mm:ss", two spaces, the message with its control characters escaped, a line feed.
std::string activityLogLine(Instant at, std::string_view message);

// The activity log: one line per event, stamped with the local time. Silent in screenshot mode.
class ActivityLog {
  public:
    // The longest message kept whole: text from outside is cut where it comes in, this bounds what a
    // user's own long names add up to.
    static constexpr std::size_t longestMessage = 4096;

    ActivityLog(const Clock& clock, LogSink& sink, bool screenshotMode)
        : clock_(clock), sink_(sink), quiet_(screenshotMode) {}

    void log(std::string_view message) {
        if (!quiet_) sink_.append(activityLogLine(clock_.wall(), clipped(message, longestMessage)));
    }

  private:
    const Clock& clock_;
    LogSink& sink_;
    bool quiet_;
};

} // namespace varnel
