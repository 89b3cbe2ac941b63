#include "bluetooth/Central.h"

#include <algorithm>
#include <cctype>

namespace varnel {

std::string gattUuid(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.size() == 4) return "0000" + lower + "-0000-1000-8000-00805f9b34fb";
    if (lower.size() == 8) return lower + "-0000-1000-8000-00805f9b34fb";
    return lower;
}

std::string deviceName(std::string_view reported) {
    std::size_t end = std::min(reported.size(), longestDeviceName);
    // Back to the first byte of the character that would be split (at most three continuation bytes).
    if (end < reported.size())
        for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(reported[end]) & 0xC0) == 0x80; ++back)
            --end;
    return std::string(reported.substr(0, end));
}

} // namespace varnel
