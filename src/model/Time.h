#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>

namespace varnel {

// A wall-clock moment with fractional seconds, counted from the Unix epoch.
struct Instant {
    double unix = 0;

    // Seconds between 1970-01-01 and 2001-01-01 00:00:00 UTC, the reference of stored dates.
    static constexpr double referenceOffset = 978307200.0;

    static constexpr Instant fromReference(double seconds) { return Instant{seconds + referenceOffset}; }
    constexpr double sinceReference() const { return unix - referenceOffset; }

    constexpr Instant operator+(double seconds) const { return Instant{unix + seconds}; }
    constexpr Instant operator-(double seconds) const { return Instant{unix - seconds}; }
    constexpr double operator-(Instant other) const { return unix - other.unix; }
    auto operator<=>(const Instant&) const = default;
};

// A moment of the monotonic clock, in seconds from that clock's own origin (on Linux the machine's boot,
// time asleep included). Every duration the engine measures lies between two of these, so that setting the
// wall clock, by hand or by a time server, changes no decision; the wall clock only says what users read.
struct Steady {
    double seconds = 0;

    static constexpr Steady distantPast() { return Steady{-std::numeric_limits<double>::infinity()}; }

    constexpr Steady operator+(double s) const { return Steady{seconds + s}; }
    constexpr Steady operator-(double s) const { return Steady{seconds - s}; }
    constexpr double operator-(Steady other) const { return seconds - other.seconds; }
    auto operator<=>(const Steady&) const = default;
};

// The moment in whole seconds since the Unix epoch (rounded down), held within the years 1 to 9999, so
// that any stored number, however far off, converts to an integer safely.
std::int64_t wholeSeconds(Instant t);

// Formats a moment in the process's local time zone. Supports the fields the program uses:
// yyyy, MM, dd, HH, mm, ss; every other character is copied.
std::string formatLocal(Instant t, const std::string& pattern);

} // namespace varnel
