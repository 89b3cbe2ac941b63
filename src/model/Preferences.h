#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// The user's preferences store: byte values under (domain, key).
class Preferences {
public:
    virtual ~Preferences() = default;
    // The value stored under the key, or nothing when there is none or the domain cannot be opened.
    virtual std::optional<std::string> read(std::string_view domain, std::string_view key) = 0;
    // Replaces the value whole; false when it could not be stored (the old value then stays).
    virtual bool write(std::string_view domain, std::string_view key, std::string_view value) = 0;
};

} // namespace varnel
