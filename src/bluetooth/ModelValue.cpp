#include "bluetooth/ModelValue.h"

namespace varnel {
namespace {

bool isControlOrSpace(unsigned char c) { return c <= 0x20 || c == 0x7F; }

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
        // `min` is the smallest code point that needs this many bytes; C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        if ((c & 0xE0) == 0xC0) extra = 1, min = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, min = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, min = 0x10000;
        else return false;
        // `i + extra` is the index of the character's last byte, so reaching the size means the
        // value is cut short.
        if (i + extra >= bytes.size()) return false;
        std::uint32_t cp = c & (0x3Fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> modelFromValue(const Bytes& value) {
    if (!validUtf8(value)) return std::nullopt;
    std::size_t begin = 0, end = value.size();
    while (begin < end && isControlOrSpace(value[begin])) ++begin;
    while (end > begin && isControlOrSpace(value[end - 1])) --end;
    if (begin == end) return std::nullopt;
    return std::string(value.begin() + std::ptrdiff_t(begin), value.begin() + std::ptrdiff_t(end));
}

} // namespace varnel
