#pragma once

#include <filesystem>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// The activity log file. At its first line it creates its folder (mode 0700, also for missing parents),
// clears away stale temporary files there and, when the file is larger than 5,000,000 bytes, deletes it;
// every line is then appended and on disk at once.
class FileLog final : public LogSink {
public:
    static constexpr std::uintmax_t sizeLimit = 5'000'000;

    explicit FileLog(std::filesystem::path file) : file_(std::move(file)) {}
    void append(const std::string& line) override;

    // "Varnel.log" in $XDG_STATE_HOME/varnel/.
    static std::filesystem::path defaultPath();

private:
    void prepare();
    std::filesystem::path file_;
    bool prepared_ = false;
};

} // namespace varnel::linux_platform
