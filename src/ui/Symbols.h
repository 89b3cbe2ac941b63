#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model/Records.h"

namespace varnel::ui {

// The icon font every symbol is drawn with (Debian: fonts-material-design-icons-iconfont).
inline constexpr const char* symbolFont = "Material Icons";

// The glyph of the icon font that stands for a symbol name of the views ("key.fill", "power", ...);
// nothing for a name the table does not hold.
std::optional<char16_t> symbolGlyph(std::string_view name);
// Every symbol name the table holds.
std::vector<std::string_view> symbolNames();

// The symbol of a device kind.
std::string_view kindSymbol(DeviceKind kind);

} // namespace varnel::ui
