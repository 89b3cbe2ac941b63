// The X server's screen as the user sees it, read straight from the server so that a window's first frame
// is seen within milliseconds of its drawing: no screenshot program in between.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

struct xcb_connection_t;

namespace varnel::test {

class ScreenWatch {
  public:
    // On the display `display` (":99"); ok() tells whether it answered.
    explicit ScreenWatch(const QString& display);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool ok() const { return connection_ && !pixels_.empty(); }
    // Takes the screen as it is now, for `changed` to compare against.
    void mark();
    // How many pixels differ from the marked screen now.
    long changed();

  private:
    std::vector<std::uint32_t> read();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint16_t width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace varnel::test
