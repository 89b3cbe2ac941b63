#pragma once

#include <filesystem>
#include <vector>
#include <sys/types.h>

namespace varnel::linux_platform {

// The running copies of the program for one user: one file per copy, named by its process id and holding
// its start time, in a private folder. An entry counts only while /proc confirms it: the same user, the
// same program file and the same start time. So a stale entry, or a process id taken over by another
// program, is never taken for a copy; such entries are removed when seen.
class CopyRegistry {
public:
    CopyRegistry(std::filesystem::path folder, std::filesystem::path executable)
        : folder_(std::move(folder)), executable_(std::move(executable)) {}

    // Records this process. False when the folder cannot be made private or the entry not written.
    bool add(pid_t self);
    void remove(pid_t pid);
    // Every confirmed copy but `self`.
    std::vector<pid_t> others(pid_t self);
    bool confirmed(pid_t pid);

private:
    bool confirmed(pid_t pid, const std::filesystem::path& entry);

    std::filesystem::path folder_;
    std::filesystem::path executable_;
};

} // namespace varnel::linux_platform
