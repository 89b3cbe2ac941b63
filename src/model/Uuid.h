#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// A 128-bit identifier in the hyphenated 8-4-4-4-12 form. Devices and locations are keyed by it.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // Accepts the 36-character hyphenated form in either case; anything else is no UUID.
    static std::optional<Uuid> parse(std::string_view text);
    // Upper-case hyphenated text.
    std::string text() const;
    // The first 8 characters of `text`, as log lines name peripherals.
    std::string shortText() const { return text().substr(0, 8); }

    // Ordered byte by byte, compared as two big-endian words: maps keyed by identifiers compare often.
    std::strong_ordering operator<=>(const Uuid& other) const {
        const Halves a = halves(), b = other.halves();
        if (a.high != b.high) return a.high <=> b.high;
        return a.low <=> b.low;
    }
    bool operator==(const Uuid& other) const {
        return std::memcmp(bytes.data(), other.bytes.data(), 16) == 0;
    }

  private:
    struct Halves {
        std::uint64_t high, low;
    };
    Halves halves() const {
        Halves h;
        std::memcpy(&h.high, bytes.data(), 8);
        std::memcpy(&h.low, bytes.data() + 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            h.high = __builtin_bswap64(h.high);
            h.low = __builtin_bswap64(h.low);
        }
        return h;
    }
};

// The value of one hexadecimal digit in either case, or -1.
int hexDigitValue(char c);

// Where new random identifiers come from; the simulator hands in a seeded one so runs repeat exactly.
using IdSource = std::function<Uuid()>;

// A version-4 UUID from the operating system's randomness.
Uuid randomUuid();

} // namespace varnel

template <> struct std::hash<varnel::Uuid> {
    std::size_t operator()(const varnel::Uuid& u) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (auto b : u.bytes)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
