#include "engine/Central.h"

#include <algorithm>
#include <cctype>

#include "model/Text.h"

namespace varnel {

std::string gattUuid(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.size() == 4) return "0000" + lower + "-0000-1000-8000-00805f9b34fb";
    if (lower.size() == 8) return lower + "-0000-1000-8000-00805f9b34fb";
    return lower;
}

std::string deviceName(std::string_view reported) {
    return std::string(cutAtCharacter(reported, longestDeviceName));
}

} // namespace varnel
