/*
 * Gives a test its own folder on disk for the life of one object, plus helpers that read and write
 * whole files byte for byte.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace varnel::test {

// A fresh private folder under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
        // mkdtemp overwrites the X's in the buffer with the name it made, so path_ is set only
        // after success and otherwise stays empty.
        if (::mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Every file and folder below the root, as paths relative to it.
    std::set<std::string> tree() const {
        // A file a/b.txt yields two entries, "a" and "a/b.txt".
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            entries.insert(std::filesystem::relative(entry.path(), path_).string());
        return entries;
    }

  private:
    std::filesystem::path path_;
};

inline std::string contents(const std::filesystem::path& file) {
    // A file that can't be opened reads as an empty string, just like an empty one.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    // Earlier content is replaced; the parent folder must already exist.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace varnel::test
