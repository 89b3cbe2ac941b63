#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// The activity log file. At its first line it creates its folder (mode 0700, also for missing parents) and
// clears away stale temporary files there. Every line is appended whole, or not at all, and is on disk at
// once; a line that would go into a file larger than 5,000,000 bytes replaces it instead, at the first
// line of a run as while running. Only a missing or too large file is made anew: one that is there but
// cannot be written is left alone and the line is dropped.
class FileLog final : public LogSink {
  public:
    static constexpr std::uintmax_t sizeLimit = 5'000'000;

    explicit FileLog(std::filesystem::path file) : file_(std::move(file)) {}
    void append(const std::string& line) override;

    // Hears, the first time a line is dropped, why: the file and the system's words. Once lines can be
    // written again, the next one is preceded by a line that says how many were dropped.
    void onTrouble(std::function<void(const std::string& why)> told) { trouble_ = std::move(told); }
    // Lines dropped since the last one that was written.
    std::size_t dropped() const { return dropped_; }

    // "Varnel.log" in $XDG_STATE_HOME/varnel/.
    static std::filesystem::path defaultPath();

  private:
    void prepare();
    // Nothing when the line was written; else why not.
    std::optional<std::string> write(std::string_view line);
    std::filesystem::path file_;
    bool prepared_ = false;
    std::size_t dropped_ = 0;
    bool told_ = false;
    std::function<void(const std::string&)> trouble_;
};

} // namespace varnel::linux_platform
