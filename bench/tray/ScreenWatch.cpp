/*
 * Copies the root window's pixels over XCB and counts those that differ from a kept copy. The
 * constructor connects, takes the first screen's size and marks once. Each comparison fetches the
 * whole screen again and leaves the mark as it was.
 */
#include "ScreenWatch.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace varnel::test {

ScreenWatch::ScreenWatch(const QString& display) {
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // Returning early leaves pixels_ empty, which makes ok() false; the connection object still
    // exists and the destructor releases it.
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!screen) return;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    mark();
}

ScreenWatch::~ScreenWatch() {
    if (connection_) xcb_disconnect(connection_);
}

std::vector<std::uint32_t> ScreenWatch::read() {
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, width_, height_, ~0u),
            nullptr),
        &std::free);
    if (!image) return {};
    const int bytes = xcb_get_image_data_length(image.get());
    std::vector<std::uint32_t> pixels(std::size_t(bytes) / 4);
    std::memcpy(pixels.data(), xcb_get_image_data(image.get()), pixels.size() * 4);
    return pixels;
}

void ScreenWatch::mark() {
    pixels_ = read();
}

long ScreenWatch::changed() {
    const std::vector<std::uint32_t> now = read();
    // A failed read is empty and so counts as no change, which keeps a polling caller waiting.
    if (now.size() != pixels_.size()) return 0;
    long differ = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        differ += now[i] != pixels_[i];
    return differ;
}

} // namespace varnel::test
