#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel::linux_platform {

// The running copies of the program for one user: one file per copy, named by its process id and holding
// its start time, in a private folder. An entry counts only while /proc confirms it: the same user, the
// same start time and a program file of the same name, wherever that copy was installed. So a stale entry,
// or a process id taken over by another program, is never taken for a copy. Entries whose process is gone
// or started at another time are removed when seen; the entry of a live process never is.
class CopyRegistry {
  public:
    CopyRegistry(std::filesystem::path folder, const std::filesystem::path& executable)
        : folder_(std::move(folder)), name_(executable.filename()) {}

    // Makes the folder when missing (mode 0700). Why it cannot hold the registry (a symbolic link, not a
    // folder, someone else's), or nothing when it can.
    static std::optional<std::string> prepare(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return folder_; }
    // Records this process. False when the folder is refused or the entry not written.
    bool add(pid_t self);
    void remove(pid_t pid);
    // Every confirmed copy but `self`.
    std::vector<pid_t> others(pid_t self);
    bool confirmed(pid_t pid);

  private:
    enum class Entry { copy, stale, other };
    Entry judge(pid_t pid, const std::filesystem::path& entry) const;

    std::filesystem::path folder_;
    std::filesystem::path name_;
};

} // namespace varnel::linux_platform
