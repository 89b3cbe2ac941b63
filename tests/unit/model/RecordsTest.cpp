// Identifiers, enumeration raw values and the values the records derive from their fields.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include "model/Records.h"
#include "model/Uuid.h"

namespace varnel {
namespace {

// The check is EXPECT because ASSERT cannot be used in a function that returns a value. A literal
// that does not parse is reported with its text, and the test goes on with the nil identifier
// instead of dereferencing an empty optional.
Uuid uuid(std::string_view text) {
    auto u = Uuid::parse(text);
    EXPECT_TRUE(u) << text;
    return u.value_or(Uuid{});
}

// Identifiers 00000000-0000-4000-8000-000000000001, ...002, ... in the order asked for.
IdSource counter() {
    // The count sits behind a shared pointer, so copies of the returned source continue one
    // sequence. Each call of counter() starts a new one; the increment comes first, so it begins
    // at 1.
    auto next = std::make_shared<std::uint8_t>(0);
    return [next] {
        Uuid u;
        // Bytes 6 and 8 open the third and fourth groups of the text, which gives the "4000-8000"
        // in the middle.
        u.bytes[6] = 0x40;
        u.bytes[8] = 0x80;
        u.bytes[15] = ++*next;
        return u;
    };
}

// ---- Uuid ----

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    auto lower = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    auto upper = Uuid::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    auto mixed = Uuid::parse("6Ba7B810-9dAD-11d1-80B4-00c04FD430c8");
    // The comparisons below dereference all three results, so a failed parse has to end the test
    // here.
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(*mixed, *upper);
    EXPECT_EQ(lower->text(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    // Bytes are kept in the order of the text: the leftmost pair of digits is byte 0, the
    // rightmost byte 15.
    EXPECT_EQ(lower->bytes[0], 0x6B);
    EXPECT_EQ(lower->bytes[15], 0xC8);
    EXPECT_EQ(lower->shortText(), "6BA7B810");
    EXPECT_EQ(Uuid{}.text(), "00000000-0000-0000-0000-000000000000");
}

// The 7F/80 pairs would come out reversed if bytes were compared as signed. The 00FF/0100 pair
// would do so if eight bytes were loaded as one little-endian number, since byte 7 would then
// outweigh byte 6.
TEST(Uuid, OrdersByteByByteFromTheFirst) {
    // Each pair differs in one byte: the first, the last of either half, the last; high bits included.
    const std::pair<const char*, const char*> lessThan[] = {
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000001"},
        {"7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "80000000-0000-0000-0000-000000000000"},
        {"00000000-0000-00FF-FFFF-FFFFFFFFFFFF", "00000000-0000-0100-0000-000000000000"},
        {"FFFFFFFF-FFFF-FFFF-7F00-000000000000", "FFFFFFFF-FFFF-FFFF-8000-000000000000"},
        {"12345678-9ABC-DEF0-1234-56789ABCDEF0", "12345678-9ABC-DEF0-1234-56789ABCDEF1"},
    };
    for (const auto& [low, high] : lessThan) {
        SCOPED_TRACE(std::string(low) + " < " + high);
        const Uuid a = uuid(low), b = uuid(high);
        EXPECT_TRUE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_NE(a, b);
        EXPECT_EQ(a <=> a, std::strong_ordering::equal);
        // The operator has to agree with comparing the byte sequences directly.
        EXPECT_EQ(a.bytes < b.bytes, a < b);
    }
}

TEST(Uuid, RefusesAnythingButTheHyphenatedForm) {
    // Several of these are exactly 36 characters long, among them the early hyphen, the leading
    // space and the plus sign, so a length check alone does not refuse them. The last two also
    // rule out number parsers that skip blanks or accept a sign.
    const char* bad[] = {
        "",
        "6ba7b810-9dad-11d1-80b4-00c04fd430c",    // one digit short
        "6ba7b810-9dad-11d1-80b4-00c04fd430c8a",  // one digit long
        "6ba7b8109dad11d180b400c04fd430c8",       // no hyphens
        "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", // braces
        "6ba7b810-9dad-11d1-80b4-00c04fd430cg",   // not hexadecimal
        "6ba7b81-09dad-11d1-80b4-00c04fd430c8",   // hyphen one place early
        "6ba7b810-9dad-11d1-80b4-00c04fd430c8 ",  // trailing space
        "6ba7b810_9dad_11d1_80b4_00c04fd430c8",   // other separators
        " 6ba7b810-9dad-11d1-80b4-00c04fd430c",   // leading space
        "+ba7b810-9dad-11d1-80b4-00c04fd430c8",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::parse(text));
    }
}

TEST(Uuid, RandomHasVersion4LayoutAndDiffers) {
    std::set<Uuid> seen;
    for (int i = 0; i < 50; ++i) {
        Uuid u = randomUuid();
        // The version is the high half of byte 6, and the top two bits of byte 8 must be binary
        // 10. The other 122 bits are free, so a repeat within 50 draws is not a realistic cause of
        // failure.
        EXPECT_EQ(u.bytes[6] >> 4, 4);
        EXPECT_EQ(u.bytes[8] & 0xC0, 0x80);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// ---- raw values ----

TEST(RawValues, DeviceKindsAndLowPowerModesRoundTripAndRejectOthers) {
    const std::pair<DeviceKind, const char*> kinds[] = {
        {DeviceKind::phone, "phone"}, {DeviceKind::watch, "watch"}, {DeviceKind::airpods, "airpods"},
        {DeviceKind::tag, "tag"},     {DeviceKind::ipad, "ipad"},   {DeviceKind::mac, "mac"},
        {DeviceKind::other, "other"},
    };
    for (auto [kind, raw] : kinds) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(deviceKindFromRaw(raw), kind);
    }
    // Matching is exact: a different case, an unknown word and the empty string all give no value
    // rather than falling back to DeviceKind::other.
    for (const char* raw : {"laptop", "Phone", "", "iPad"})
        EXPECT_FALSE(deviceKindFromRaw(raw)) << raw;

    // The loop below indexes the list up to 2, so its size must be settled first.
    ASSERT_EQ(allLowPowerModes.size(), 3u);
    // Each row holds the mode, its raw value and its title. The raw value of automatic is "auto",
    // so neither the enumerator's name nor the title "Auto" reads back.
    const std::tuple<LowPowerMode, const char*, const char*> modes[] = {
        {LowPowerMode::off, "off", "Off"},
        {LowPowerMode::on, "on", "On"},
        {LowPowerMode::automatic, "auto", "Auto"}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto [mode, raw, shown] = modes[i];
        SCOPED_TRACE(raw);
        // The order of the list is fixed as well, not just its contents.
        EXPECT_EQ(allLowPowerModes[i], mode);
        EXPECT_EQ(rawValue(mode), raw);
        EXPECT_EQ(title(mode), shown);
        EXPECT_EQ(lowPowerModeFromRaw(raw), mode);
    }
    for (const char* raw : {"automatic", "Auto", "OFF", ""})
        EXPECT_FALSE(lowPowerModeFromRaw(raw)) << raw;
}

// ---- derived values ----

TEST(TrackedDevice, LabelPrefersCustomNameEvenWhenEmpty) {
    TrackedDevice d{uuid("00000000-0000-4000-8000-000000000001"), "Ann's iPhone", DeviceKind::phone};
    EXPECT_EQ(d.label(), "Ann's iPhone");
    // An empty string is a name that has been set. Testing for emptiness instead of presence would
    // bring back "Ann's iPhone" here.
    d.customName = "";
    EXPECT_EQ(d.label(), "");
    d.customName = "Phone";
    EXPECT_EQ(d.label(), "Phone");
}

TEST(LockMode, SummaryUsesMiddleDotAndPlainDecimals) {
    // The bytes C2 B7 are the middle dot in UTF-8. The space after the escape matters, because a
    // hex escape takes in every hexadecimal digit that follows it. Positive thresholds carry no
    // plus sign.
    const std::tuple<int, int, const char*> cases[] = {
        {-70, 0, "-70 dBm \xC2\xB7 0 s"},
        {-65, 10, "-65 dBm \xC2\xB7 10 s"},
        {0, 5, "0 dBm \xC2\xB7 5 s"},
        {7, 120, "7 dBm \xC2\xB7 120 s"},
    };
    for (auto [threshold, delay, expected] : cases) {
        SCOPED_TRACE(expected);
        LockMode m{Uuid{}, "x", threshold, delay};
        EXPECT_EQ(m.summary(), expected);
    }
}

TEST(LockMode, SymbolFallsBackToPin) {
    LockMode m{Uuid{}, "Home", -70, 10};
    EXPECT_EQ(m.symbol(), "mappin.and.ellipse");
    m.icon = "house.fill";
    EXPECT_EQ(m.symbol(), "house.fill");
}

TEST(LockMode, EqualityCoversOptionalFields) {
    LockMode a{
        uuid("00000000-0000-4000-8000-000000000001"), "Home", -70, 10, false, std::nullopt, std::nullopt};
    LockMode b = a;
    EXPECT_EQ(a, b);
    // The learned value equals the threshold of -70, yet it still differs from one that is not
    // set.
    b.learned = -70;
    EXPECT_NE(a, b);
    b = a;
    // An empty icon is not the same as no icon.
    b.icon = "";
    EXPECT_NE(a, b);
}

// One expected row, shared by the tests of both preset lists. The icon is compared only for
// LockMode::defaults; the Settings test leaves it null and checks that the mode has none.
struct Preset {
    const char* name;
    int threshold;
    int delay;
    bool builtIn;
    const char* icon;
};

// Public takes the smaller of T + 10 and -50 as its threshold and the smaller of the delay and 5
// as its delay; the other three keep the inputs. So -75/10 gives -65/5, while -80/3 gives -70/3
// and -45/10 is held at -50/5.
TEST(LockMode, DefaultsDeriveTheFourPresetsWithAStricterPublic) {
    struct Case {
        int threshold, delay;
        int publicThreshold, publicDelay;
    } cases[] = {
        {-75, 10, -65, 5}, {-65, 5, -55, 5}, {-80, 3, -70, 3}, // a short delay stays
        {-45, 10, -50, 5},                                     // T + 10 would be -35: never above -50
        {-60, 8, -50, 5},                                      // exactly at the cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << "/" << c.delay);
        // A new counter for each case restarts the identifiers at 1, which the check of i + 1
        // below relies on.
        auto presets = LockMode::defaults(c.threshold, c.delay, counter());
        const Preset expected[] = {
            {"Office", c.threshold, c.delay, true, "building.2.fill"},
            {"Work", c.threshold, c.delay, true, "briefcase.fill"},
            {"Public", c.publicThreshold, c.publicDelay, true, "cup.and.saucer.fill"},
            {"Custom", c.threshold, c.delay, false, "slider.horizontal.3"},
        };
        ASSERT_EQ(presets.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(presets[i].name, expected[i].name);
            EXPECT_EQ(presets[i].threshold, expected[i].threshold);
            EXPECT_EQ(presets[i].delay, expected[i].delay);
            EXPECT_EQ(presets[i].builtIn, expected[i].builtIn);
            EXPECT_EQ(presets[i].icon, expected[i].icon);
            EXPECT_FALSE(presets[i].learned);
            EXPECT_EQ(presets[i].id.bytes[15], i + 1) << "each preset takes a fresh identifier, in order";
        }
    }
    // Without an identifier source every preset still gets its own random one.
    auto random = LockMode::defaults(-75, 10);
    // A set drops duplicates, so a size of four proves that the identifiers differ.
    std::set<Uuid> ids;
    for (const auto& m : random)
        ids.insert(m.id);
    EXPECT_EQ(ids.size(), 4u);
}

TEST(Settings, DefaultsHoldTheTwoLegacyPresets) {
    Settings s = Settings::withDefaults(counter());
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.devices.empty());
    EXPECT_FALSE(s.selectedMode);
    EXPECT_EQ(s.lockDay, "");
    EXPECT_EQ(s.lockCount, 0);
    // These are tests of presence, not of value: a lockOnBluetoothOffSetting holding false would
    // also fail here.
    EXPECT_FALSE(s.pausedUntil || s.learnedThreshold || s.locationsVersion || s.lowPowerModeSetting ||
                 s.lowPowerEverySetting || s.lowPowerManualSetting || s.lowPowerAutoSetting ||
                 s.lockOnBluetoothOffSetting);
    ASSERT_EQ(s.modes.size(), 2u);
    const Preset expected[] = {{"Normal", -75, 10, true, nullptr}, {"Strict", -65, 5, true, nullptr}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(s.modes[i].name, expected[i].name);
        EXPECT_EQ(s.modes[i].threshold, expected[i].threshold);
        EXPECT_EQ(s.modes[i].delay, expected[i].delay);
        EXPECT_TRUE(s.modes[i].builtIn);
        EXPECT_FALSE(s.modes[i].icon);
        EXPECT_FALSE(s.modes[i].learned);
        EXPECT_EQ(s.modes[i].id.bytes[15], i + 1);
    }
    // The key is part of the stored format: with another one, settings saved earlier would no
    // longer be found.
    EXPECT_EQ(Settings::key, "settings.v1");
}

// An explicit choice comes first, then a manual switch that is on, then an automatic switch that
// is off; everything else means automatic. A manual switch set to false decides nothing: alone it
// gives automatic, and with automatic false it gives off.
TEST(Settings, LowPowerModeReadsTheLegacySwitchesUntilAChoiceIsMade) {
    using M = LowPowerMode;
    struct Case {
        std::optional<M> chosen;
        std::optional<bool> manual, automatic;
        M expected;
    } cases[] = {
        {{}, {}, {}, M::automatic},   {{}, true, {}, M::on},         {{}, {}, false, M::off},
        {{}, {}, true, M::automatic}, {{}, false, {}, M::automatic}, {{}, false, false, M::off},
        {{}, true, false, M::on}, // the manual switch wins over the automatic one
        {M::off, true, true, M::off}, {M::on, false, false, M::on},  {M::automatic, {}, false, M::automatic},
    };
    for (const auto& c : cases) {
        // In the trace, -1 stands for a setting that is absent, as distinct from false, which
        // prints as 0.
        SCOPED_TRACE(testing::Message() << "chosen " << (c.chosen ? int(*c.chosen) : -1) << " manual "
                                        << (c.manual ? int(*c.manual) : -1) << " auto "
                                        << (c.automatic ? int(*c.automatic) : -1));
        Settings s;
        s.lowPowerModeSetting = c.chosen;
        s.lowPowerManualSetting = c.manual;
        s.lowPowerAutoSetting = c.automatic;
        EXPECT_EQ(s.lowPowerMode(), c.expected);
    }
}

TEST(Settings, WritingLowPowerModeClearsTheLegacySwitches) {
    Settings s;
    s.lowPowerManualSetting = true;
    s.lowPowerAutoSetting = false;
    s.setLowPowerMode(LowPowerMode::off);
    EXPECT_EQ(s.lowPowerModeSetting, LowPowerMode::off);
    // On an optional this checks that the value is gone; a stored false would not pass.
    EXPECT_FALSE(s.lowPowerManualSetting);
    EXPECT_FALSE(s.lowPowerAutoSetting);
    EXPECT_EQ(s.lowPowerMode(), LowPowerMode::off);
}

TEST(Settings, IntervalAndBluetoothOffSwitchHaveDefaults) {
    Settings s;
    // Reading falls back to 5 and true while nothing is stored.
    EXPECT_EQ(s.lowPowerEvery(), 5);
    EXPECT_TRUE(s.lockOnBluetoothOff());
    s.setLowPowerEvery(20);
    s.setLockOnBluetoothOff(false);
    EXPECT_EQ(s.lowPowerEverySetting, 20);
    EXPECT_EQ(s.lowPowerEvery(), 20);
    // The stored false must survive as a value, because an absent setting reads as true.
    EXPECT_EQ(s.lockOnBluetoothOffSetting, false);
    EXPECT_FALSE(s.lockOnBluetoothOff());
}

} // namespace
} // namespace varnel
