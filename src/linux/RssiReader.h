#pragma once

#include <functional>
#include <optional>
#include <string>

namespace varnel::bluez {

// The signal strength of a connected link, as the controller measures it.
struct RssiResult {
    std::optional<int> dbm;
    std::string error; // why there is no value
};

class RssiReader {
  public:
    using Done = std::function<void(const RssiResult&)>;
    virtual ~RssiReader() = default;
    // Reads the link to `address` on controller `adapterIndex`. `done` runs once, possibly before this
    // returns; it is not called after the reader is destroyed.
    virtual void read(int adapterIndex, const std::string& address, Done done) = 0;
};

} // namespace varnel::bluez
