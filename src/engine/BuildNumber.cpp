#include "engine/BuildNumber.h"

#include <charconv>

namespace varnel {

std::optional<std::int64_t> buildNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Parsed without the sign so that "+-1" and "--1" are refused; the magnitude of the smallest value
    // does not fit, so it goes through unsigned.
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t largest = std::uint64_t(INT64_MAX);
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return std::int64_t(magnitude);
    }
    if (magnitude > largest + 1) return std::nullopt;
    return magnitude == largest + 1 ? INT64_MIN : -std::int64_t(magnitude);
}

std::string appVersion(const std::optional<std::string>& carried) {
    return carried.value_or("1.0.0");
}

} // namespace varnel
