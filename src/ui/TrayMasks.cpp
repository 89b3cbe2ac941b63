#include "ui/TrayMasks.h"

namespace varnel::ui {

std::optional<QImage> trayMask(char16_t glyph, int size) {
    for (std::size_t i = 0; i < trayMaskCount; ++i) {
        const TrayMask& mask = trayMasks[i];
        if (mask.glyph != glyph || mask.size != size) continue;
        // The image reads the built-in data in place; the copy makes it own its pixels.
        return QImage(reinterpret_cast<const uchar*>(mask.coverage), size, size, size, QImage::Format_Alpha8)
            .copy();
    }
    return std::nullopt;
}

} // namespace varnel::ui
