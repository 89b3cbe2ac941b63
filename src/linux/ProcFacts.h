#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace varnel::linux_platform {

// What /proc tells about a process of this machine; nothing when it is gone or not readable.

// Its start time, in clock ticks since boot: with the process id, a process's identity.
std::optional<unsigned long long> processStartTime(pid_t pid);
// The start time field of a /proc/PID/stat line; nothing when the line has none.
std::optional<unsigned long long> startTimeOfStatLine(std::string_view line);
// The user that owns it.
std::optional<uid_t> processOwner(pid_t pid);
// The program file it runs. A file replaced since it started still counts as the same path.
std::optional<std::filesystem::path> processExecutable(pid_t pid);

} // namespace varnel::linux_platform
