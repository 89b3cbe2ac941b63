#pragma once

#include <string>
#include <string_view>

#include "engine/Platform.h"

namespace varnel {

// "yyyy-MM-dd HH:mm:ss", two spaces, the message as it is, a line feed.
std::string activityLogLine(Instant at, std::string_view message);

// The activity log: one line per event, stamped with the local time. Silent in screenshot mode.
class ActivityLog {
public:
    ActivityLog(const Clock& clock, LogSink& sink, bool screenshotMode)
        : clock_(clock), sink_(sink), quiet_(screenshotMode) {}

    void log(std::string_view message) {
        if (!quiet_) sink_.append(activityLogLine(clock_.now(), message));
    }

private:
    const Clock& clock_;
    LogSink& sink_;
    bool quiet_;
};

} // namespace varnel
