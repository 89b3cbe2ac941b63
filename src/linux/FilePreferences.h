#pragma once

#include <filesystem>
#include <functional>

#include "linux/AtomicFile.h"
#include "model/Preferences.h"

namespace varnel::linux_platform {

// Preferences as one file per key: <root>/<domain>/<key>. A value is replaced atomically (a temporary
// file in the same folder, flushed to disk, then renamed over the old one), so a crash mid-save leaves
// either the old value or the new one, never a torn file. Folders are made private (0700), and only a
// regular file is read: anything else in a key's place reads as an error, never blocks.
class FilePreferences final : public Preferences {
  public:
    // `beforeRename` runs after the new bytes are on disk and before they replace the old file; returning
    // false abandons the save there (tests use it to stand for a crash).
    explicit FilePreferences(std::filesystem::path root,
                             std::function<bool(const std::filesystem::path&)> beforeRename = {})
        : root_(std::move(root)), beforeRename_(std::move(beforeRename)) {}

    StoredValue lookup(std::string_view domain, std::string_view key) override;
    WriteResult write(std::string_view domain, std::string_view key, std::string_view value) override;
    std::string location(std::string_view domain, std::string_view key) override;

  private:
    std::filesystem::path root_;
    std::function<bool(const std::filesystem::path&)> beforeRename_;
};

} // namespace varnel::linux_platform
