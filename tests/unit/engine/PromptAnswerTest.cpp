// What a text prompt hands back for the text the user confirmed.
#include <gtest/gtest.h>

#include "engine/PromptAnswer.h"

namespace {

using namespace varnel;

TEST(PromptAnswerTest, TrimsSpacesAndTabsOnly) {
    const std::string nbsp = "\u00A0";
    struct Case {
        std::string typed;
        bool allowEmpty;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"   ", false, std::nullopt},
        {"   ", true, ""},
        {"", false, std::nullopt},
        {"", true, ""},
        {" \t \t", false, std::nullopt},
        {"\tLab ", false, "Lab"},
        {"  Home  Office\t\t", true, "Home  Office"},
        {"Lab\n", false, "Lab\n"},                            // line breaks stay
        {" \r\nLab\n ", false, "\r\nLab\n"},                  // also around the spaces that are trimmed
        {nbsp + "Caf\xc3\xa9 ", false, nbsp + "Caf\xc3\xa9"}, // other white space stays, UTF-8 intact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed) + (c.allowEmpty ? " empty allowed" : ""));
        EXPECT_EQ(promptAnswer(c.typed, c.allowEmpty), c.answer);
    }
}

} // namespace
