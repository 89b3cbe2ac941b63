// Device kinds from advertised names and from model identifiers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/DeviceKinds.h"

namespace {

using varnel::DeviceKind;

// Turns the result into text so that an absent kind and a present one compare as strings: nullopt
// becomes "none", which a failing check prints readably.
std::string raw(std::optional<DeviceKind> kind) {
    return kind ? std::string(varnel::rawValue(*kind)) : "none";
}

// Matching is by substring and by order: "Headphones" contains "phone" and so counts as a phone. A
// bare "Mac" prefix is not enough, since "Macintosh" ends as other while "Mac mini" is a mac. A
// name without a match, the empty one included, gives other rather than no kind.
TEST(KindsTest, GuessFromNameTakesTheFirstMatchingWordInAnyCase) {
    const std::pair<const char*, DeviceKind> cases[] = {
        {"Apple Watch", DeviceKind::watch},
        {"Work iPhone", DeviceKind::phone},
        {"WORK IPHONE", DeviceKind::phone},
        {"Smartphone", DeviceKind::phone},
        {"Headphones", DeviceKind::phone},
        {"Phone and Watch", DeviceKind::watch}, // watch is tested first
        {"AirPods Pro", DeviceKind::airpods},
        {"Anna's AirTag", DeviceKind::tag},
        {"iPad Air", DeviceKind::ipad},
        {"MacBook Pro", DeviceKind::mac},
        {"iMac", DeviceKind::mac},
        {"Mac mini", DeviceKind::mac},
        {"Mac Studio", DeviceKind::mac},
        {"Mac Pro", DeviceKind::mac},
        {"Macintosh", DeviceKind::other},
        {"Magic Keyboard", DeviceKind::other},
        {"", DeviceKind::other},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(raw(varnel::guessKind(name)), raw(kind)) << name;
}

// The text must begin with the prefix exactly: "iphone14,2" fails on case and " iPhone15,2" on its
// leading space. Unlike guessKind, an unknown model gives nullopt, so a caller can tell "not
// recognised" from a device of kind other.
TEST(KindsTest, KindFromModelMatchesCaseSensitivePrefixes) {
    const std::pair<const char*, std::optional<DeviceKind>> cases[] = {
        {"iPhone15,2", DeviceKind::phone},
        {"Watch6,1", DeviceKind::watch},
        {"iPad13,1", DeviceKind::ipad},
        {"AirPods3,1", DeviceKind::airpods},
        {"AudioAccessory5,1", DeviceKind::airpods},
        {"Beats1,1", DeviceKind::airpods},
        {"AirTag1,1", DeviceKind::tag},
        {"MacBookPro18,1", DeviceKind::mac},
        {"Mac14,2", DeviceKind::mac},
        {"iMac21,1", DeviceKind::mac},
        {"iphone14,2", std::nullopt},
        {"Vision1,1", std::nullopt},
        {" iPhone15,2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [model, kind] : cases)
        EXPECT_EQ(raw(varnel::kindFromModel(model)), raw(kind)) << model;
}

} // namespace
