// The stored JSON form of the settings: field names, optional keys, value forms, and the rule that a
// document is read whole or not at all.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "model/RecordsJson.h"

namespace varnel {
namespace {

using json = nlohmann::json;

// The letters are upper case on purpose: tests compare what encodeSettings writes with these
// strings character by character. A lower-case letter here would break those comparisons even
// though the reader takes both cases.
constexpr const char* phoneId = "1C2B3A40-5D6E-4F70-8192-A3B4C5D6E7F8";
constexpr const char* budsId = "00000000-0000-4000-8000-0000000000AA";
constexpr const char* officeId = "9E8D7C6B-5A49-4837-A261-5F4E3D2C1B0A";
constexpr const char* customId = "00000000-0000-4000-8000-0000000000BB";

// Unwraps the parse result with value(), so it is meant for the well-formed constants above and
// not for testing bad input.
Uuid uuid(std::string_view text) {
    return Uuid::parse(text).value();
}

// A document that uses every field, as a stored record would hold them.
json fullDocument() {
    // The json library turns a braced list of pairs that each start with a string into an object,
    // and other braced lists into arrays. The first device and mode carry their optional keys,
    // while the second ones leave them out, so both shapes are covered at once. Tests change
    // entries by position (devices[1], modes[0] and so on), so keep the order and keep at least
    // two of each.
    return json{
        {"enabled", true},
        {"devices",
         {{{"id", phoneId},
           {"name", "Ann's iPhone"},
           {"kind", "phone"},
           {"paused", false},
           {"customName", "Phone"},
           {"model", "iPhone15,2"}},
          {{"id", budsId}, {"name", "Buds"}, {"kind", "airpods"}, {"paused", true}}}},
        {"modes",
         {{{"id", officeId},
           {"name", "Office"},
           {"threshold", -70},
           {"delay", 10},
           {"builtIn", true},
           {"icon", "building.2.fill"},
           {"learned", -68},
           {"networks", {"Office Wi-Fi", "Office LAN"}}},
          {{"id", customId}, {"name", "Custom"}, {"threshold", -75}, {"delay", 0}, {"builtIn", false}}}},
        {"selectedMode", officeId},
        {"lockDay", "2024-03-10"},
        {"lockCount", 3},
        {"pausedUntil", 731900000.25},
        {"learnedThreshold", -68},
        {"locationsVersion", 2},
        {"lowPowerModeSetting", "on"},
        {"lowPowerEverySetting", 10},
        {"lowPowerManualSetting", false},
        {"lowPowerAutoSetting", true},
        {"lockOnBluetoothOffSetting", false},
        {"warnBeforeLock", true},
    };
}

// Only the keys a reader insists on.
json minimalDocument() {
    // The additional braces around the single device and the single mode make each a one-element
    // array rather than a bare object. An optional key added here would break the tests that
    // expect absent values and the exact key sets in AbsentOptionalsAreLeftOut.
    return json{
        {"enabled", false},
        {"devices", {{{"id", phoneId}, {"name", "P"}, {"kind", "watch"}, {"paused", false}}}},
        {"modes",
         {{{"id", officeId}, {"name", "Home"}, {"threshold", -60}, {"delay", 4}, {"builtIn", false}}}},
        {"lockDay", ""},
        {"lockCount", 0}};
}

// Goes through text, so the parser is exercised along with the field checks. The number form
// survives the dump: 10.0 is written as "10.0" and comes back as a floating-point value, not as an
// integer.
std::optional<Settings> decode(const json& doc) {
    return decodeSettings(doc.dump());
}

TEST(SettingsJson, DecodesEveryField) {
    auto s = decode(fullDocument());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->enabled);
    ASSERT_EQ(s->devices.size(), 2u);
    // Comparing whole records also checks that list order is kept and that no other field of the
    // device has picked up a stray value.
    EXPECT_EQ(s->devices[0], (TrackedDevice{uuid(phoneId), "Ann's iPhone", DeviceKind::phone, false, "Phone",
                                            "iPhone15,2"}));
    EXPECT_EQ(s->devices[1],
              (TrackedDevice{uuid(budsId), "Buds", DeviceKind::airpods, true, std::nullopt, std::nullopt}));
    ASSERT_EQ(s->modes.size(), 2u);
    EXPECT_EQ(s->modes[0], (LockMode{uuid(officeId),
                                     "Office",
                                     -70,
                                     10,
                                     true,
                                     "building.2.fill",
                                     -68,
                                     {"Office Wi-Fi", "Office LAN"}}));
    EXPECT_EQ(s->modes[1], (LockMode{uuid(customId), "Custom", -75, 0, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(s->selectedMode, uuid(officeId));
    EXPECT_EQ(s->lockDay, "2024-03-10");
    EXPECT_EQ(s->lockCount, 3);
    // Stops the test here if the value is absent, because the next line dereferences the optional.
    ASSERT_TRUE(s->pausedUntil);
    // The file counts seconds from the start of 2001 UTC, which is 978307200 in Unix time. The
    // stored 731900000.25 therefore becomes 1710207200.25.
    EXPECT_DOUBLE_EQ(s->pausedUntil->unix, 978307200.0 + 731900000.25);
    EXPECT_EQ(s->learnedThreshold, -68);
    EXPECT_EQ(s->locationsVersion, 2);
    EXPECT_EQ(s->lowPowerModeSetting, LowPowerMode::on);
    EXPECT_EQ(s->lowPowerEverySetting, 10);
    // Compared with false rather than passed to EXPECT_FALSE: on an optional that macro would test
    // presence, so an absent value would pass. An absent optional is not equal to false, so this
    // line demands a value that is present and false.
    EXPECT_EQ(s->lowPowerManualSetting, false);
    EXPECT_EQ(s->lowPowerAutoSetting, true);
    EXPECT_EQ(s->lockOnBluetoothOffSetting, false);
    EXPECT_EQ(s->warnBeforeLock, true);
}

TEST(SettingsJson, MinimalDocumentLeavesOptionalsAbsent) {
    auto s = decode(minimalDocument());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->enabled);
    ASSERT_EQ(s->devices.size(), 1u);
    // These optionals convert to whether they hold a value, so the check is on absence and not on
    // content.
    EXPECT_FALSE(s->devices[0].customName || s->devices[0].model);
    ASSERT_EQ(s->modes.size(), 1u);
    EXPECT_FALSE(s->modes[0].icon || s->modes[0].learned);
    // The network list is not an optional: a missing key reads as an empty list, and an empty list
    // is left out again when written.
    EXPECT_TRUE(s->modes[0].networks.empty());
    EXPECT_FALSE(s->selectedMode || s->pausedUntil || s->learnedThreshold || s->locationsVersion ||
                 s->lowPowerModeSetting || s->lowPowerEverySetting || s->lowPowerManualSetting ||
                 s->lowPowerAutoSetting || s->lockOnBluetoothOffSetting || s->warnBeforeLock);
    // The derived values then give their defaults.
    EXPECT_EQ(s->lowPowerMode(), LowPowerMode::automatic);
    // The default comes from the accessor, while lowPowerEverySetting itself stays absent. That
    // keeps "never chosen" distinct from a stored 5, and the default does not leak into the file
    // on the next write.
    EXPECT_EQ(s->lowPowerEvery(), 5);
    EXPECT_TRUE(s->lockOnBluetoothOff());
}

TEST(SettingsJson, EmptyListsAreReadable) {
    json doc = minimalDocument();
    // The key has to stay present: an empty list is readable, but a missing one makes the document
    // unreadable. json::array() is spelled out because empty braces would not give an array.
    doc["devices"] = json::array();
    doc["modes"] = json::array();
    auto s = decode(doc);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->devices.empty());
    EXPECT_TRUE(s->modes.empty()) << "no defaults are filled in while decoding";
}

// One edit to a document, with its label. In the table of unreadable changes the label only marks
// the failing case, but in AnUnreadableDocumentSaysWhatIsWrongWhere it is the exact error text
// expected. The pointer owns nothing, so give it string literals.
struct Change {
    const char* what;
    std::function<void(json&)> apply;
};

// Each entry must make fullDocument() unreadable by itself, because the caller applies it to a
// fresh copy. An edit that works only in combination with another does not belong here.
std::vector<Change> unreadableChanges() {
    std::vector<Change> changes;
    auto add = [&](const char* what, std::function<void(json&)> apply) {
        changes.push_back({what, std::move(apply)});
    };

    // Every required key, at every level.
    for (const char* key : {"enabled", "devices", "modes", "lockDay", "lockCount"})
        changes.push_back({key, [key](json& d) { d.erase(key); }});
    // The second entry is damaged, so a reader that checked only the first element of a list would
    // be caught. The key is captured by value because the loop variable is gone by the time the
    // function runs.
    for (const char* key : {"id", "name", "kind", "paused"})
        changes.push_back({key, [key](json& d) { d["devices"][1].erase(key); }});
    // Labels such as "id" and "name" occur for devices and for modes alike. The dumped document in
    // the failure message tells which of the two was meant.
    for (const char* key : {"id", "name", "threshold", "delay", "builtIn"})
        changes.push_back({key, [key](json& d) { d["modes"][1].erase(key); }});

    // Null stands for absent, which a required key may not be.
    add("enabled null", [](json& d) { d["enabled"] = nullptr; });
    add("lockCount null", [](json& d) { d["lockCount"] = nullptr; });
    add("device name null", [](json& d) { d["devices"][0]["name"] = nullptr; });
    add("mode threshold null", [](json& d) { d["modes"][0]["threshold"] = nullptr; });

    // Wrong JSON types.
    add("enabled as string", [](json& d) { d["enabled"] = "true"; });
    // There is no conversion between types: 1 does not count as true, just as the string "true"
    // above does not.
    add("enabled as number", [](json& d) { d["enabled"] = 1; });
    add("devices as object", [](json& d) { d["devices"] = json::object(); });
    add("modes as string", [](json& d) { d["modes"] = "Office"; });
    add("device as string", [](json& d) { d["devices"][1] = phoneId; });
    add("mode as array", [](json& d) { d["modes"][1] = json::array(); });
    add("lockDay as number", [](json& d) { d["lockDay"] = 20240310; });
    add("lockCount as string", [](json& d) { d["lockCount"] = "3"; });
    // The library's own conversion to int would turn true into 1, so the reader has to look at the
    // JSON type before taking the value.
    add("lockCount as bool", [](json& d) { d["lockCount"] = true; });
    add("paused as number", [](json& d) { d["devices"][0]["paused"] = 0; });
    add("device name as number", [](json& d) { d["devices"][0]["name"] = 5; });
    // An optional key may be missing or null, but once it holds a value, that value must have the
    // right type. A wrong one is not quietly treated as absent.
    add("customName as number", [](json& d) { d["devices"][0]["customName"] = 7; });
    add("model as bool", [](json& d) { d["devices"][0]["model"] = false; });
    add("builtIn as string", [](json& d) { d["modes"][0]["builtIn"] = "yes"; });
    add("icon as bool", [](json& d) { d["modes"][0]["icon"] = false; });
    add("threshold as string", [](json& d) { d["modes"][0]["threshold"] = "-70"; });
    add("selectedMode as number", [](json& d) { d["selectedMode"] = 12; });
    add("pausedUntil as string", [](json& d) { d["pausedUntil"] = "soon"; });
    add("pausedUntil as bool", [](json& d) { d["pausedUntil"] = true; });
    add("lowPowerManualSetting as number", [](json& d) { d["lowPowerManualSetting"] = 1; });
    add("lockOnBluetoothOffSetting as string", [](json& d) { d["lockOnBluetoothOffSetting"] = "false"; });
    add("warnBeforeLock as number", [](json& d) { d["warnBeforeLock"] = 1; });
    add("lowPowerModeSetting as number", [](json& d) { d["lowPowerModeSetting"] = 1; });

    // Integers must be whole and within range.
    add("threshold -70.5", [](json& d) { d["modes"][0]["threshold"] = -70.5; });
    // A plain library conversion to int would cut this to 1, so the fraction has to be tested
    // before converting.
    add("lockCount 1.5", [](json& d) { d["lockCount"] = 1.5; });
    add("lowPowerEverySetting 5.5", [](json& d) { d["lowPowerEverySetting"] = 5.5; });
    add("lockCount 3e9", [](json& d) { d["lockCount"] = 3e9; });
    // This is one more than the largest 32-bit int, 2147483647, and is written as a JSON integer.
    // The 3e9 case above reaches the range check as a floating-point number, so both number forms
    // are covered.
    add("lockCount 2147483648", [](json& d) { d["lockCount"] = 2147483648LL; });
    // Converting such a value to int is undefined in C++, so the range must be checked while it is
    // still a double.
    add("delay -1e300", [](json& d) { d["modes"][1]["delay"] = -1e300; });

    // Malformed identifiers, wherever they appear.
    add("device id short", [](json& d) { d["devices"][1]["id"] = "00000000-0000-4000-8000-0000000000A"; });
    add("device id without hyphens",
        [](json& d) { d["devices"][0]["id"] = "1C2B3A405D6E4F708192A3B4C5D6E7F8"; });
    add("mode id in braces", [](json& d) { d["modes"][1]["id"] = "{9E8D7C6B-5A49-4837-A261-5F4E3D2C1B0A}"; });
    // Differs from officeId only in its final character, so a reader that stops checking early
    // would accept it.
    add("mode id not hex", [](json& d) { d["modes"][1]["id"] = "9E8D7C6B-5A49-4837-A261-5F4E3D2C1B0Z"; });
    // The key refers to a mode by identifier, not by name. Being optional does not excuse a
    // malformed value: the whole document is refused, not just the selection.
    add("selectedMode malformed", [](json& d) { d["selectedMode"] = "Office"; });

    // Enumerations: only the raw values.
    add("kind laptop", [](json& d) { d["devices"][1]["kind"] = "laptop"; });
    // Kinds are matched with regard to case, unlike identifiers, which are read in either case.
    add("kind Phone", [](json& d) { d["devices"][0]["kind"] = "Phone"; });
    // "automatic" is the name of the C++ enumerator; the stored form is "auto".
    add("lowPowerModeSetting automatic", [](json& d) { d["lowPowerModeSetting"] = "automatic"; });
    add("lowPowerModeSetting Auto", [](json& d) { d["lowPowerModeSetting"] = "Auto"; });

    // Not an object at all.
    add("array at top", [](json& d) { d = json::array({d}); });
    // This dumps to the text "null", which is valid JSON. Parsing alone does not reject it, so the
    // type of the top-level value must be checked too.
    add("null at top", [](json& d) { d = nullptr; });
    return changes;
}

TEST(SettingsJson, AnyFaultAnywhereMakesTheWholeDocumentUnreadable) {
    // Without this check, a base document that had itself become unreadable would let each change
    // below pass for the wrong reason.
    ASSERT_TRUE(decode(fullDocument())) << "the base document must be readable";
    for (const auto& change : unreadableChanges()) {
        SCOPED_TRACE(change.what);
        // A fresh copy for each change keeps the faults apart, so one rejected edit cannot hide
        // another that is wrongly accepted.
        json doc = fullDocument();
        change.apply(doc);
        EXPECT_FALSE(decode(doc)) << doc.dump();
    }
}

// The reason names the place of the fault, so a user or a log reader can find it in the file.
TEST(SettingsJson, AnUnreadableDocumentSaysWhatIsWrongWhere) {
    // A message is the path to the value, a colon and the reason, with list positions counted from
    // zero: devices[1] is the second device. A fault of the document as a whole has no path.
    const Change changes[] = {
        {"devices[1].kind: not a kind of device", [](json& d) { d["devices"][1]["kind"] = "laptop"; }},
        {"modes[1].threshold: missing", [](json& d) { d["modes"][1].erase("threshold"); }},
        {"lockCount: not a whole number in range", [](json& d) { d["lockCount"] = 1.5; }},
        {"enabled: not true or false", [](json& d) { d["enabled"] = "true"; }},
        {"devices: not a list", [](json& d) { d["devices"] = json::object(); }},
        {"not a JSON object", [](json& d) { d = json::array({d}); }},
    };
    for (const auto& change : changes) {
        json doc = fullDocument();
        change.apply(doc);
        const SettingsDecoding decoded = decodeSettingsExplained(doc.dump());
        EXPECT_FALSE(decoded.settings);
        EXPECT_EQ(decoded.error, change.what);
    }
    // The text is 16 characters long, so the parser reports the missing brace at column 17, just
    // past the end. The wording is the JSON library's own, without the bracketed exception id it
    // puts in front, so a library update may require a change here.
    EXPECT_EQ(
        decodeSettingsExplained("{\"enabled\": true").error,
        "parse error at line 1, column 17: syntax error while parsing object - unexpected end of input; "
        "expected '}'");
}

TEST(SettingsJson, TextThatIsNotOneJsonObjectIsUnreadable) {
    // The variants built from this text start from a readable document, so what makes them fail is
    // the trailing "x", the second document or the missing last brace. The parser must therefore
    // consume the whole input and not stop after the first complete object.
    const std::string good = fullDocument().dump();
    const std::string texts[] = {"",
                                 "   ",
                                 "{",
                                 "not json",
                                 good + "x",
                                 good + good,
                                 good.substr(0, good.size() - 1),
                                 "{\"enabled\": true,}"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeSettings(text));
    }
}

TEST(SettingsJson, NullOptionalsReadAsAbsent) {
    json doc = fullDocument();
    // These are the ten optional keys at the top level. Each needs a matching reset() below, so a
    // new optional field has to be added in both places.
    for (const char* key : {"selectedMode", "pausedUntil", "learnedThreshold", "locationsVersion",
                            "lowPowerModeSetting", "lowPowerEverySetting", "lowPowerManualSetting",
                            "lowPowerAutoSetting", "lockOnBluetoothOffSetting", "warnBeforeLock"})
        doc[key] = nullptr;
    doc["devices"][0]["customName"] = nullptr;
    doc["devices"][0]["model"] = nullptr;
    doc["modes"][0]["icon"] = nullptr;
    doc["modes"][0]["learned"] = nullptr;

    auto s = decode(doc);
    ASSERT_TRUE(s);
    // Starting from the full record and clearing only the nulled fields also proves that a null
    // does not disturb its neighbours.
    auto expected = decode(fullDocument()).value();
    expected.selectedMode.reset();
    expected.pausedUntil.reset();
    expected.learnedThreshold.reset();
    expected.locationsVersion.reset();
    expected.lowPowerModeSetting.reset();
    expected.lowPowerEverySetting.reset();
    expected.lowPowerManualSetting.reset();
    expected.lowPowerAutoSetting.reset();
    expected.lockOnBluetoothOffSetting.reset();
    expected.warnBeforeLock.reset();
    expected.devices[0].customName.reset();
    expected.devices[0].model.reset();
    expected.modes[0].icon.reset();
    expected.modes[0].learned.reset();
    EXPECT_EQ(*s, expected);
}

TEST(SettingsJson, UnknownKeysAreIgnoredAndLostOnTheNextWrite) {
    json doc = fullDocument();
    doc["futureSwitch"] = true;
    doc["devices"][0]["rssiOffset"] = 3;
    doc["modes"][1]["colour"] = "blue";
    auto s = decode(doc);
    ASSERT_TRUE(s);
    // Unknown keys must not influence any known field, at the top level or inside a device or
    // mode.
    EXPECT_EQ(*s, decode(fullDocument()).value());

    // The writer works from the Settings value alone, which has no room for keys the reader did
    // not recognise. Reading and saving a file therefore drops them.
    json written = json::parse(encodeSettings(*s));
    EXPECT_FALSE(written.contains("futureSwitch"));
    EXPECT_FALSE(written["devices"][0].contains("rssiOffset"));
    EXPECT_FALSE(written["modes"][1].contains("colour"));
}

TEST(SettingsJson, LowerCaseIdentifiersAreReadAndWrittenUpperCase) {
    json doc = fullDocument();
    // The cast matters because std::tolower is undefined for negative values other than EOF, and
    // plain char may be signed.
    auto lower = [](std::string s) {
        for (auto& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    doc["devices"][0]["id"] = lower(phoneId);
    doc["modes"][0]["id"] = lower(officeId);
    doc["selectedMode"] = lower(officeId);
    auto s = decode(doc);
    ASSERT_TRUE(s);
    // Equality with the record read from upper-case text shows that case is not part of an
    // identifier's value, so a lower-case selectedMode still matches its mode.
    EXPECT_EQ(*s, decode(fullDocument()).value());

    json written = json::parse(encodeSettings(*s));
    EXPECT_EQ(written["devices"][0]["id"], phoneId);
    EXPECT_EQ(written["modes"][0]["id"], officeId);
    EXPECT_EQ(written["selectedMode"], officeId);
}

TEST(SettingsJson, WholeValuedNumbersReadAsIntegers) {
    json doc = fullDocument();
    // Such values can come from a writer that prints all numbers as floating point. They are
    // accepted because nothing is lost, whereas 1.5 is refused.
    doc["modes"][1]["delay"] = 10.0;
    doc["modes"][0]["learned"] = -60.0;
    doc["learnedThreshold"] = -68.0;
    doc["locationsVersion"] = 2.0;
    // Negative zero is dumped as "-0.0" and must read as plain 0.
    doc["lockCount"] = -0.0;
    // The upper limit is inclusive: this is the largest 32-bit int and a double holds it exactly,
    // while 2147483648 is refused.
    doc["lowPowerEverySetting"] = 2147483647.0;
    auto s = decode(doc);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->modes[1].delay, 10);
    EXPECT_EQ(s->modes[0].learned, -60);
    EXPECT_EQ(s->learnedThreshold, -68);
    EXPECT_EQ(s->locationsVersion, 2);
    EXPECT_EQ(s->lockCount, 0);
    EXPECT_EQ(s->lowPowerEverySetting, 2147483647);
}

TEST(SettingsJson, PausedUntilAcceptsAWholeNumber) {
    json doc = fullDocument();
    // The JSON integer 0 must work where a fraction is usual, and it must not be mistaken for an
    // absent value: it means the 2001 reference moment itself.
    doc["pausedUntil"] = 0;
    auto s = decode(doc);
    ASSERT_TRUE(s && s->pausedUntil);
    EXPECT_EQ(s->pausedUntil->unix, 978307200.0);
}

// Comparing complete key sets catches a key that should not be there as well as a missing one, and
// does not depend on the order in which keys are written.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

TEST(SettingsJson, WritesEveryFieldUnderItsNameInItsForm) {
    Settings s = decode(fullDocument()).value();
    // The full document has "on" and no tag, so these two edits bring in "auto", whose stored form
    // differs from its enumerator, and a further device kind.
    s.lowPowerModeSetting = LowPowerMode::automatic;
    s.devices[1].kind = DeviceKind::tag;
    json w = json::parse(encodeSettings(s));

    EXPECT_EQ(keysOf(w),
              (std::set<std::string>{"enabled", "devices", "modes", "selectedMode", "lockDay", "lockCount",
                                     "pausedUntil", "learnedThreshold", "locationsVersion",
                                     "lowPowerModeSetting", "lowPowerEverySetting", "lowPowerManualSetting",
                                     "lowPowerAutoSetting", "lockOnBluetoothOffSetting", "warnBeforeLock"}));
    EXPECT_EQ(keysOf(w["devices"][0]),
              (std::set<std::string>{"id", "name", "kind", "paused", "customName", "model"}));
    EXPECT_EQ(keysOf(w["modes"][0]), (std::set<std::string>{"id", "name", "threshold", "delay", "builtIn",
                                                            "icon", "learned", "networks"}));
    // Two plain strings in braces make an array here, not a key with its value. The order of the
    // names counts in the comparison.
    EXPECT_EQ(w["modes"][0]["networks"], json({"Office Wi-Fi", "Office LAN"}));

    EXPECT_EQ(w["enabled"], true);
    EXPECT_EQ(w["devices"][0]["id"], phoneId);
    EXPECT_EQ(w["devices"][0]["kind"], "phone");
    EXPECT_EQ(w["devices"][1]["kind"], "tag");
    EXPECT_EQ(w["devices"][1]["paused"], true);
    EXPECT_EQ(w["devices"][0]["customName"], "Phone");
    EXPECT_EQ(w["devices"][0]["model"], "iPhone15,2");
    EXPECT_EQ(w["modes"][0]["icon"], "building.2.fill");
    EXPECT_EQ(w["selectedMode"], officeId);
    EXPECT_EQ(w["lockDay"], "2024-03-10");
    EXPECT_EQ(w["lowPowerModeSetting"], "auto");
    EXPECT_EQ(w["lowPowerManualSetting"], false);
    EXPECT_EQ(w["lowPowerAutoSetting"], true);
    EXPECT_EQ(w["lockOnBluetoothOffSetting"], false);
    // Integers stay JSON integers, so that a reader that insists on them can read the record back.
    for (const json* n :
         {&w["lockCount"], &w["learnedThreshold"], &w["locationsVersion"], &w["lowPowerEverySetting"],
          &w["modes"][0]["threshold"], &w["modes"][0]["delay"], &w["modes"][0]["learned"]})
        EXPECT_TRUE(n->is_number_integer()) << n->dump();
    EXPECT_EQ(w["modes"][0]["threshold"], -70);
    EXPECT_EQ(w["lockCount"], 3);
}

TEST(SettingsJson, PausedUntilIsWrittenAsSecondsSince2001) {
    // Each pair is a Unix time and the number expected in the file, which is that time minus
    // 978307200. For example, 1710000000 is stored as 731692800, and 900000000 as -78307200.
    const std::pair<double, double> cases[] = {
        {978307200.0, 0.0},
        {978307200.0 + 86400.5, 86400.5},
        {1710000000.0, 1710000000.0 - 978307200.0},
        {900000000.0, 900000000.0 - 978307200.0}, // before the reference: negative
    };
    for (auto [unix, stored] : cases) {
        SCOPED_TRACE(unix);
        Settings s = decode(minimalDocument()).value();
        s.pausedUntil = Instant{unix};
        json w = json::parse(encodeSettings(s));
        // The writer must produce a JSON number and not a date string. Stopping here also keeps
        // get<double>() from throwing on another type.
        ASSERT_TRUE(w["pausedUntil"].is_number());
        EXPECT_DOUBLE_EQ(w["pausedUntil"].get<double>(), stored);
    }
}

TEST(SettingsJson, AbsentOptionalsAreLeftOut) {
    Settings s = decode(minimalDocument()).value();
    json w = json::parse(encodeSettings(s));
    EXPECT_EQ(keysOf(w), (std::set<std::string>{"enabled", "devices", "modes", "lockDay", "lockCount"}));
    EXPECT_EQ(keysOf(w["devices"][0]), (std::set<std::string>{"id", "name", "kind", "paused"}));
    // The missing "networks" shows that an empty list is omitted too, although the field is not an
    // optional.
    EXPECT_EQ(keysOf(w["modes"][0]), (std::set<std::string>{"id", "name", "threshold", "delay", "builtIn"}));
    // Searching the text catches a null at any depth. It works because no name in the minimal
    // document contains that word.
    EXPECT_EQ(w.dump().find("null"), std::string::npos);
}

TEST(SettingsJson, ChoosingALowPowerModeDropsBothLegacyKeys) {
    json doc = minimalDocument();
    doc["lowPowerManualSetting"] = true;
    doc["lowPowerAutoSetting"] = false;
    Settings s = decode(doc).value();
    // With no lowPowerModeSetting present, the mode is derived from the older keys, and manual set
    // to true gives "on".
    EXPECT_EQ(s.lowPowerMode(), LowPowerMode::on);

    // The setter must clear both older values as well as store the new one; otherwise they would
    // be written out next to it.
    s.setLowPowerMode(LowPowerMode::off);
    json w = json::parse(encodeSettings(s));
    EXPECT_EQ(w["lowPowerModeSetting"], "off");
    EXPECT_FALSE(w.contains("lowPowerManualSetting"));
    EXPECT_FALSE(w.contains("lowPowerAutoSetting"));
    // After a save and a reload the explicit choice must still win: "off", where the old keys gave
    // "on".
    EXPECT_EQ(decodeSettings(encodeSettings(s))->lowPowerMode(), LowPowerMode::off);
}

TEST(SettingsJson, RoundTripKeepsTheRecord) {
    // The edits below address these records by index, so the order here matters. The third is a
    // default record with freshly generated identifiers, which differ from run to run.
    std::vector<Settings> records = {decode(fullDocument()).value(), decode(minimalDocument()).value(),
                                     Settings::withDefaults(randomUuid)};
    // Text the JSON writer has to escape, and non-ASCII names.
    records[0].devices[0].customName = "Quote \" backslash \\ tab \t new\nline \xC3\xA9 \xE2\x9C\x93";
    records[0].modes[1].name = "Caf\xC3\xA9 \xC2\xB7 2";
    // Checks that the fraction survives the move to 2001 time and back. Subtracting 978307200 is
    // exact for this value because the two numbers lie within a factor of two, so a loss would
    // come from printing too few digits.
    records[0].pausedUntil = Instant{1710072000.123456};
    records[1].lowPowerModeSetting = LowPowerMode::off;
    records[1].lockCount = 2147483647;
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the smallest
    // value cannot be formed by negating that literal as an int.
    records[1].modes[0].threshold = -2147483647 - 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        auto back = decodeSettings(encodeSettings(records[i]));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, records[i]);
    }
}

TEST(SettingsJson, InvalidUtf8InANameStillGetsStored) {
    Settings s = decode(minimalDocument()).value();
    // The byte FF cannot occur in valid UTF-8. The space after it is needed, because a hex escape
    // takes in all the hex digits that follow and would swallow the "b" of "byte".
    s.devices[0].name = "bad \xFF byte";
    // By default the library's dump() throws on invalid UTF-8, so the writer must choose another
    // way to handle it; otherwise one bad device name would keep all settings from being saved.
    std::string text = encodeSettings(s);
    auto back = decodeSettings(text);
    ASSERT_TRUE(back) << "the written document must be readable";
    // Only the text before the bad byte is checked, which leaves open whether that byte is
    // replaced or dropped.
    EXPECT_NE(back->devices[0].name.find("bad "), std::string::npos);
}

} // namespace
} // namespace varnel
