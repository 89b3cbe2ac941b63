#include "ui/Symbols.h"

#include <array>
#include <utility>

namespace varnel::ui {
namespace {

// Each name the views use, with the closest icon of the font (its name in the font, then its code point).
constexpr std::array<std::pair<std::string_view, char16_t>, 37> table = {{
    {"key.radiowaves.forward.fill", 0xe0da},   // vpn_key
    {"key.radiowaves.forward", 0xe73c},        // key
    {"key.fill", 0xe73c},                      // key
    {"key.slash", 0xeb84},                     // key_off
    {"leaf.fill", 0xea35},                     // eco
    {"power", 0xe8ac},                         // power_settings_new
    {"checkmark", 0xe5ca},                     // check
    {"checkmark.circle.fill", 0xe86c},         // check_circle
    {"pause.circle", 0xe036},                  // pause_circle_outline
    {"play.circle", 0xe039},                   // play_circle_outline
    {"pause.fill", 0xe034},                    // pause
    {"play.fill", 0xe037},                     // play_arrow
    {"gearshape", 0xe8b8},                     // settings
    {"mappin.and.ellipse", 0xe55e},            // pin_drop
    {"building.2.fill", 0xe0af},               // business
    {"briefcase.fill", 0xe8f9},                // work
    {"cup.and.saucer.fill", 0xe541},           // local_cafe
    {"slider.horizontal.3", 0xe429},           // tune
    {"arrow.down.circle.fill", 0xf181},        // arrow_circle_down
    {"arrow.right", 0xe5c8},                   // arrow_forward
    {"figure.walk", 0xe536},                   // directions_walk
    {"figure.walk.motion", 0xe566},            // directions_run
    {"pencil", 0xe3c9},                        // edit
    {"plus.circle.fill", 0xe147},              // add_circle
    {"xmark.circle.fill", 0xe5c9},             // cancel
    {"minus", 0xe15b},                         // remove
    {"plus", 0xe145},                          // add
    {"exclamationmark.triangle.fill", 0xe002}, // warning
    {"iphone", 0xe325},                        // phone_iphone
    {"applewatch", 0xe334},                    // watch
    {"airpods", 0xf003},                       // earbuds
    {"airtag", 0xf05b},                        // sell
    {"ipad", 0xe331},                          // tablet_mac
    {"laptopcomputer", 0xe320},                // laptop_mac
    {"dot.radiowaves.left.and.right", 0xe51e}, // sensors
    {"timer", 0xe425},                         // timer
    {"chevron.down", 0xe5cf},                  // expand_more
}};

} // namespace

std::optional<char16_t> symbolGlyph(std::string_view name) {
    for (const auto& [known, glyph] : table)
        if (known == name) return glyph;
    return std::nullopt;
}

std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : table)
        names.push_back(entry.first);
    return names;
}

std::string_view kindSymbol(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::phone:
        return "iphone";
    case DeviceKind::watch:
        return "applewatch";
    case DeviceKind::airpods:
        return "airpods";
    case DeviceKind::tag:
        return "airtag";
    case DeviceKind::ipad:
        return "ipad";
    case DeviceKind::mac:
        return "laptopcomputer";
    case DeviceKind::other:
        break;
    }
    return "dot.radiowaves.left.and.right";
}

} // namespace varnel::ui
