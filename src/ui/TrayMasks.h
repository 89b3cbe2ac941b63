// The tray icon's images, drawn from the icon font when the program is built (tools/MakeTrayMasks.cpp).
// Drawing text at run time would load the whole font machinery, some MiB, into a program that otherwise
// draws no text until its panel opens.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QImage>

namespace varnel::ui {

// The sizes tray hosts ask for.
inline constexpr std::array<int, 5> traySizes = {16, 22, 24, 32, 48};

// A tray image's name: a symbol of the table, or a symbol and a badge symbol drawn small in its lower right
// corner, "SYMBOL+BADGE" ("key.fill+timer"). The states differ in shape, not in colour alone.
//
// Each image has its glyph's coverage and a halo's: the glyph grown by a tenth of the size (at least 1.5
// pixels). The halo, drawn under the glyph in a colour that stands out from it, keeps the icon readable on a
// bar of any colour.
struct TrayMask {
    const char* name;
    int size;
    const char* glyph; // size × size coverage values, row by row
    const char* halo;
};
extern const TrayMask trayMasks[];
extern const std::size_t trayMaskCount;

struct TrayShape {
    QImage glyph, halo; // 8-bit alpha images
};
// The image of that name at a size; nothing for a name or size not drawn.
std::optional<TrayShape> trayShape(std::string_view name, int size);

} // namespace varnel::ui
