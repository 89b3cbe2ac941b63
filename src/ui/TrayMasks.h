// The tray icon's images, drawn from the icon font when the program is built (tools/MakeTrayMasks.cpp).
// Drawing text at run time would load the whole font machinery, some MiB, into a program that otherwise
// draws no text until its panel opens.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QImage>

namespace varnel::ui {

// The sizes tray hosts ask for.
inline constexpr std::array<int, 5> traySizes = {16, 22, 24, 32, 48};

// One glyph at one size: size × size coverage values, row by row.
struct TrayMask {
    char16_t glyph;
    int size;
    const char* coverage;
};
extern const TrayMask trayMasks[];
extern const std::size_t trayMaskCount;

// The glyph's coverage at a size as an 8-bit alpha image; nothing for a glyph or size not drawn.
std::optional<QImage> trayMask(char16_t glyph, int size);

} // namespace varnel::ui
