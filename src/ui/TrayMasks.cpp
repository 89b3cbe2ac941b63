#include "ui/TrayMasks.h"

namespace varnel::ui {
namespace {

// The image reads the built-in data in place; the copy makes it own its pixels.
QImage alpha(const char* coverage, int size) {
    return QImage(reinterpret_cast<const uchar*>(coverage), size, size, size, QImage::Format_Alpha8).copy();
}

} // namespace

std::optional<TrayShape> trayShape(std::string_view name, int size) {
    for (std::size_t i = 0; i < trayMaskCount; ++i) {
        const TrayMask& mask = trayMasks[i];
        if (mask.name != name || mask.size != size) continue;
        return TrayShape{alpha(mask.glyph, size), alpha(mask.halo, size)};
    }
    return std::nullopt;
}

} // namespace varnel::ui
