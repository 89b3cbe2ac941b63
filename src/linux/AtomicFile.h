#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/Preferences.h"

namespace varnel::linux_platform {

// Writes the bytes to `target` through a temporary file in the same folder (".<name>.XXXXXX"), flushed
// to disk, then renamed over the target, so a crash leaves either the old file or the new one. The file
// gets mode 0600. `beforeRename` runs after the new bytes are on disk; returning false abandons the write
// there (tests use it to stand for a crash). A failure names the target and the system's reason.
WriteResult replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                  const std::function<bool(const std::filesystem::path&)>& beforeRename = {});

// Removes the temporary files that writes into `folder` left behind when they were killed half-way: ours
// only (".<name>.XXXXXX", regular files of this user) and only when older than `age`, so a write in
// progress in another copy is never disturbed.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            std::chrono::seconds age = std::chrono::seconds(60));

// Creates the folder and any missing parents with mode 0700 (never by the umask); existing folders are
// left as they are. False when it is not a folder afterwards.
bool makePrivateFolders(const std::filesystem::path& folder);

// Reads a whole regular file without ever blocking on it: a FIFO, socket or device in its place is refused.
// Nothing when the file does not exist; otherwise the bytes or why they could not be read.
struct FileRead {
    std::optional<std::string> bytes;
    std::optional<std::string> error; // set when something is there but could not be read
};
FileRead readRegularFile(const std::filesystem::path& file);

} // namespace varnel::linux_platform
