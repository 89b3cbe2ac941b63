#include "engine/ActivityLog.h"

namespace varnel {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

} // namespace

std::string escapeControls(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        const auto next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0u;
        const auto third = i + 2 < message.size() ? static_cast<unsigned char>(message[i + 2]) : 0u;
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            appendHex(out, "\\x", c, 2);
        // C1 controls (U+0080 to U+009F) and the line and paragraph separators, in their UTF-8 form.
        else if (c == 0xC2 && next >= 0x80 && next <= 0x9F)
            appendHex(out, "\\u", next, 4), ++i;
        else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9))
            appendHex(out, "\\u", 0x2000u | (third - 0x80u), 4), i += 2;
        else
            out += char(c);
    }
    return out;
}

std::string activityLogLine(Instant at, std::string_view message) {
    std::string line = formatLocal(at, "yyyy-MM-dd HH:mm:ss");
    line += "  ";
    line += escapeControls(message);
    line += '\n';
    return line;
}

} // namespace varnel
