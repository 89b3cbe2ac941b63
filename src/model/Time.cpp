/*
 * Converts a fractional moment to whole seconds and to local-time text. formatLocal sends every
 * moment through wholeSeconds first, so localtime_r gets a finite number within years 1 to 9999.
 */
#include "model/Time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace varnel {

std::int64_t wholeSeconds(Instant t) {
    constexpr double first = -62135596800.0; // 0001-01-01 00:00:00 UTC
    constexpr double last = 253402300799.0;  // 9999-12-31 23:59:59 UTC
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined, so it
    // becomes the epoch.
    if (std::isnan(t.unix)) return 0;
    // Floor, not truncation: -0.5 gives -1, the second that contains it.
    return std::int64_t(std::clamp(std::floor(t.unix), first, last));
}

std::string formatLocal(Instant t, const std::string& pattern) {
    std::time_t seconds = std::time_t(wholeSeconds(t));
    std::tm local{};
    localtime_r(&seconds, &local);
    std::string out;
    char buffer[8];
    for (std::size_t i = 0; i < pattern.size();) {
        // Tries one field name at position i; a match appends the value and moves i past the name.
        auto field = [&](const char* name, int value, const char* format) {
            std::size_t n = std::char_traits<char>::length(name);
            if (pattern.compare(i, n, name) != 0) return false;
            std::snprintf(buffer, sizeof buffer, format, value);
            out += buffer;
            i += n;
            return true;
        };
        if (field("yyyy", local.tm_year + 1900, "%04d") || field("MM", local.tm_mon + 1, "%02d") ||
            field("dd", local.tm_mday, "%02d") || field("HH", local.tm_hour, "%02d") ||
            field("mm", local.tm_min, "%02d") || field("ss", local.tm_sec, "%02d"))
            continue;
        out.push_back(pattern[i++]);
    }
    return out;
}

} // namespace varnel
