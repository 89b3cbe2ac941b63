/*
 * Turns the raw bytes of a value into text in two passes: the whole value is checked as UTF-8,
 * then blanks are trimmed from both ends. The order matters, because the decoder used for trimming
 * checks neither bounds nor byte patterns. Blanks inside the text stay.
 */
#include "engine/ModelValue.h"

#include <utility>

namespace varnel {
namespace {

// White space and control characters as Unicode counts them (line ends, NUL, no-break spaces, ...).
bool isControlOrSpace(std::uint32_t cp) {
    return cp <= 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// The code point that starts at `at` in valid UTF-8, and its length in bytes.
std::pair<std::uint32_t, std::size_t> decodeAt(const Bytes& bytes, std::size_t at) {
    unsigned char c = bytes[at];
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    std::uint32_t cp = length == 1 ? c : c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (bytes[at + k] & 0x3F);
    return {cp, length};
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const Bytes& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t min;
        if ((c & 0xE0) == 0xC0)
            extra = 1, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, min = 0x10000;
        else
            return false;
        // A sequence cut short by the end of the value fails here, before its missing bytes are
        // read.
        if (i + extra >= bytes.size()) return false;
        std::uint32_t cp = c & (0x3Fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
        // reach.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> modelFromValue(const Bytes& value) {
    if (!validUtf8(value)) return std::nullopt;
    std::size_t begin = 0, end = value.size();
    while (begin < end) {
        auto [cp, length] = decodeAt(value, begin);
        if (!isControlOrSpace(cp)) break;
        begin += length;
    }
    while (end > begin) {
        // Steps back over continuation bytes to the lead byte. For a trailing C2 A0 it moves from
        // A0 to C2, decodes U+00A0 and drops both bytes.
        std::size_t start = end - 1;
        while ((value[start] & 0xC0) == 0x80)
            --start;
        if (!isControlOrSpace(decodeAt(value, start).first)) break;
        end = start;
    }
    // An empty value passes the UTF-8 check and ends here too.
    if (begin == end) return std::nullopt;
    return std::string(value.begin() + std::ptrdiff_t(begin), value.begin() + std::ptrdiff_t(end));
}

} // namespace varnel
