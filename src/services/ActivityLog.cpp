/*
 * Turns a moment and a message into one newline-terminated entry, adding the message unchanged.
 */
#include "services/ActivityLog.h"

namespace varnel {

std::string activityLogLine(Instant at, std::string_view message) {
    std::string line = formatLocal(at, "yyyy-MM-dd HH:mm:ss");
    line += "  ";
    line += message;
    line += '\n';
    return line;
}

} // namespace varnel
