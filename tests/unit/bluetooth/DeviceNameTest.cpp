#include <gtest/gtest.h>

#include "engine/Central.h"

namespace varnel {
namespace {

TEST(DeviceNameTest, CutToWhatABluetoothNameHoldsWithoutSplittingACharacter) {
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        std::string reported;
        std::size_t kept;
    } cases[] = {
        {"Work iPhone", 11},
        {std::string(248, 'a'), 248},
        {std::string(1'000'000, 'a'), 248},
        // A character that does not fit whole is left out whole.
        {std::string(247, 'a') + euro + "tail", 247},
        {std::string(246, 'a') + euro + "tail", 246},
        {std::string(245, 'a') + euro + "tail", 248},
        // Stray continuation bytes (not UTF-8 at all) are cut at the limit after at most three steps back.
        {std::string(300, '\x80'), 245},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deviceName(c.reported), c.reported.substr(0, c.kept)) << c.reported.size();
}

} // namespace
} // namespace varnel
