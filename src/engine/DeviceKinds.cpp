/*
 * Sorts devices into kinds by two ordered tables in which the first match wins: guessKind searches
 * anywhere in a name regardless of case, kindFromModel compares an exact-case prefix.
 */
#include "engine/DeviceKinds.h"

#include <array>
#include <string>
#include <utility>

namespace varnel {

DeviceKind guessKind(std::string_view name) {
    // Keep the count equal to the rows: a spare slot would hold an empty text, which every name
    // contains. Texts must be lower case, as the name is lowered before the search.
    static constexpr std::array<std::pair<std::string_view, DeviceKind>, 11> rules = {{
        {"watch", DeviceKind::watch},
        {"iphone", DeviceKind::phone},
        {"phone", DeviceKind::phone},
        {"airpods", DeviceKind::airpods},
        {"airtag", DeviceKind::tag},
        {"ipad", DeviceKind::ipad},
        {"macbook", DeviceKind::mac},
        {"imac", DeviceKind::mac},
        {"mac mini", DeviceKind::mac},
        {"mac studio", DeviceKind::mac},
        {"mac pro", DeviceKind::mac},
    }};
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Row order settles names that match twice: "Watch and iPhone" is a watch.
    for (const auto& [text, kind] : rules)
        if (lower.find(text) != std::string::npos) return kind;
    return DeviceKind::other;
}

std::optional<DeviceKind> kindFromModel(std::string_view model) {
    // "Mac" covers "MacBookPro18,3" but not "iMac21,1", which does not begin with it and needs its
    // own row.
    static constexpr std::array<std::pair<std::string_view, DeviceKind>, 9> rules = {{
        {"iPhone", DeviceKind::phone},
        {"Watch", DeviceKind::watch},
        {"iPad", DeviceKind::ipad},
        {"AirPods", DeviceKind::airpods},
        {"AudioAccessory", DeviceKind::airpods},
        {"Beats", DeviceKind::airpods},
        {"AirTag", DeviceKind::tag},
        {"Mac", DeviceKind::mac},
        {"iMac", DeviceKind::mac},
    }};
    for (const auto& [prefix, kind] : rules)
        if (model.starts_with(prefix)) return kind;
    return std::nullopt;
}

} // namespace varnel
