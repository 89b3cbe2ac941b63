// Text from outside as it goes into our lines: cut to a number of bytes on a character boundary, and
// marked when cut.
#include <gtest/gtest.h>

#include "model/Text.h"

namespace {

using namespace varnel;

TEST(TextTest, ClippedCutsOnACharacterBoundaryAndMarksTheCut) {
    const std::string e = "\u00E9"; // two bytes
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"Office Wi-Fi", 12, "Office Wi-Fi"},
        {"Office Wi-Fi!", 12, "Office Wi-Fi\u2026"},
        {"ab" + e, 3, "ab\u2026"}, // the é would be split: it goes whole
        {"ab" + e + "c", 4, "ab" + e + "\u2026"},
        {"\xF0\x9F\x93\xB6"
         "x",
         3, "\u2026"}, // a four-byte character that does not fit leaves nothing
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clipped(c.text, c.limit), c.expected);
    }
    EXPECT_EQ(clipped(std::string(1'000'000, 'x')), std::string(248, 'x') + "\u2026");
}

} // namespace
