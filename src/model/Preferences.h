#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// What a look in the preferences found under one key.
struct StoredValue {
    std::optional<std::string> bytes;
    // Something is stored there but cannot be read (no permission, not a file), and why. Nothing when the
    // value is there or simply absent.
    std::optional<std::string> error;
};

// How a write ended: stored, or why not.
struct WriteResult {
    std::optional<std::string> error; // why the value could not be stored, in the system's words
    bool ok() const { return !error; }
    explicit operator bool() const { return ok(); }
};

// The user's preferences store: byte values under (domain, key).
class Preferences {
  public:
    virtual ~Preferences() = default;
    // What is stored under the key; a domain that cannot be opened holds nothing.
    virtual StoredValue lookup(std::string_view domain, std::string_view key) = 0;
    // Replaces the value whole; when it cannot be stored, the old value stays.
    virtual WriteResult write(std::string_view domain, std::string_view key, std::string_view value) = 0;
    // Where the value under the key is kept, as the user would look for it (a file's path).
    virtual std::string location(std::string_view domain, std::string_view key) = 0;

    // The value, or nothing when there is none or it cannot be read.
    std::optional<std::string> read(std::string_view domain, std::string_view key) {
        return lookup(domain, key).bytes;
    }
};

} // namespace varnel
