// Loading the settings: our own document, else a one-time import from the earlier product, else the
// defaults. Saving stores the JSON bytes under our own domain.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "model/RecordsJson.h"
#include "model/SettingsStore.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

using json = nlohmann::json;

// In-memory preferences that remember every write.
class RecordingPreferences final : public Preferences {
  public:
    // The simulated failure applies to one key only, so the earlier product's document and the
    // ".unreadable" copy under our own domain are still looked up in the store.
    StoredValue lookup(std::string_view domain, std::string_view key) override {
        if (std::string(domain) == "tolvane.varnel" && std::string(key) == "settings.v1" && ownError)
            return {std::nullopt, ownError};
        return store.lookup(domain, key);
    }
    WriteResult write(std::string_view domain, std::string_view key, std::string_view value) override {
        // Noted before the store answers, so a write that the store refuses is still listed. Tests
        // that make writing fail rely on this to see what was attempted.
        writes.emplace_back(std::string(domain), std::string(key));
        return store.write(domain, key, value);
    }
    std::string location(std::string_view domain, std::string_view key) override {
        return store.location(domain, key);
    }
    // Goes straight to the store, so documents planted by a test never show up in writes.
    void put(std::string_view domain, std::string_view value) { store.write(domain, "settings.v1", value); }
    // Bypasses lookup and with it ownError: a test sees what is really stored even while the
    // loader is told it cannot be read.
    std::optional<std::string> get(std::string_view domain) { return store.read(domain, "settings.v1"); }

    sim::MemoryPreferences store;
    std::optional<std::string> ownError; // our document is there but cannot be read
    std::vector<std::pair<std::string, std::string>> writes;
};

// Numbers ids from 1 in the last byte. The count is shared by copies of the returned function,
// while each call of counter() starts afresh. Two sources therefore give the same sequence, which
// lets a test compare loaded defaults with Settings::withDefaults(counter()), ids included. After
// 255 ids the byte wraps to 0.
IdSource counter() {
    auto next = std::make_shared<std::uint8_t>(0);
    return [next] {
        Uuid u;
        u.bytes[15] = ++*next;
        return u;
    };
}

// A record unlike the defaults in every part that an import carries over.
std::string document(const std::string& deviceName, int lockCount) {
    // The extra braces make "devices" and "modes" arrays holding one object each. selectedMode
    // repeats the id of the only mode, so the selection points at something that exists. Equal
    // arguments give equal text, so a test may call this again instead of keeping the string.
    return json{{"enabled", false},
                {"devices",
                 {{{"id", "1C2B3A40-5D6E-4F70-8192-A3B4C5D6E7F8"},
                   {"name", deviceName},
                   {"kind", "watch"},
                   {"paused", true},
                   {"customName", "Wrist"}}}},
                {"modes",
                 {{{"id", "9E8D7C6B-5A49-4837-A261-5F4E3D2C1B0A"},
                   {"name", "Home"},
                   {"threshold", -62},
                   {"delay", 7},
                   {"builtIn", false}}}},
                {"selectedMode", "9E8D7C6B-5A49-4837-A261-5F4E3D2C1B0A"},
                {"lockDay", "2023-11-02"},
                {"lockCount", lockCount},
                {"learnedThreshold", -62},
                {"lowPowerManualSetting", true}}
        .dump();
}

TEST(SettingsStore, UsesOwnDocumentAndLeavesTheEarlierProductAlone) {
    RecordingPreferences prefs;
    // The two documents differ in name and lock count, so taking even one of these from the wrong
    // product would break the equality below.
    prefs.put("tolvane.varnel", document("Own", 1));
    prefs.put("tolvane.pellow", document("Theirs", 2));

    auto loaded = loadSettings(prefs, counter(), false);
    EXPECT_EQ(loaded.settings, decodeSettings(document("Own", 1)).value());
    EXPECT_FALSE(loaded.migratedFromPellow);
    EXPECT_TRUE(prefs.writes.empty());
}

TEST(SettingsStore, ImportsTheEarlierProductOnceAndKeepsItAsOurs) {
    RecordingPreferences prefs;
    const std::string theirs = document("Theirs", 4);
    prefs.put("tolvane.pellow", theirs);

    auto first = loadSettings(prefs, counter(), false);
    EXPECT_TRUE(first.migratedFromPellow);
    EXPECT_EQ(first.settings, decodeSettings(theirs).value()) << "carried over whole, as stored";
    // Must stop the test on failure, because the next line indexes the first write.
    ASSERT_EQ(prefs.writes.size(), 1u);
    EXPECT_EQ(prefs.writes[0], (std::pair<std::string, std::string>{"tolvane.varnel", "settings.v1"}));
    ASSERT_TRUE(prefs.get("tolvane.varnel"));
    // Compared after decoding, so the stored text need not match the earlier product's byte for
    // byte.
    EXPECT_EQ(decodeSettings(*prefs.get("tolvane.varnel")), first.settings);
    EXPECT_EQ(prefs.get("tolvane.pellow"), theirs) << "the earlier product's document is only read";

    // Later starts read our own copy, whatever the earlier product holds by then.
    prefs.put("tolvane.pellow", document("Changed", 9));
    // Drops the import's own write, so that the last check covers the second load alone.
    prefs.writes.clear();
    auto second = loadSettings(prefs, counter(), false);
    EXPECT_FALSE(second.migratedFromPellow);
    EXPECT_EQ(second.settings, first.settings);
    EXPECT_TRUE(prefs.writes.empty());
}

TEST(SettingsStore, UnreadableOwnDocumentIsReplacedByTheImport) {
    RecordingPreferences prefs;
    json broken = json::parse(document("Own", 1));
    // Still well-formed JSON: parsing succeeds and it is the decoder that refuses the value, which
    // is why the reason below can name the exact field.
    broken["devices"][0]["kind"] = "laptop";
    prefs.put("tolvane.varnel", broken.dump());
    prefs.put("tolvane.pellow", document("Theirs", 2));

    auto loaded = loadSettings(prefs, counter(), false);
    EXPECT_TRUE(loaded.migratedFromPellow);
    EXPECT_EQ(loaded.settings.devices.at(0).name, "Theirs");
    EXPECT_EQ(decodeSettings(prefs.get("tolvane.varnel").value()), loaded.settings);
    EXPECT_EQ(prefs.get("tolvane.pellow"), document("Theirs", 2));
    // The copy holds the original bytes, not a re-encoded form, so nothing the decoder could not
    // understand is lost.
    EXPECT_EQ(prefs.store.read("tolvane.varnel", "settings.v1.unreadable"), broken.dump());
    ASSERT_TRUE(loaded.undecodable);
    EXPECT_EQ(loaded.undecodable->why, "devices[0].kind: not a kind of device");
    EXPECT_EQ(loaded.undecodable->keptIn, "tolvane.varnel/settings.v1.unreadable");
}

// Without a copy of its bytes, nothing may be saved over an undecodable document: not even an import.
TEST(SettingsStore, AnUndecodableDocumentThatCannotBeCopiedIsNotSavedOver) {
    RecordingPreferences prefs;
    prefs.put("tolvane.varnel", "[]");
    prefs.put("tolvane.pellow", document("Theirs", 2));
    // Has to come after both put calls, which write through the same store and ignore the result.
    prefs.store.failWriting("Read-only file system");

    auto loaded = loadSettings(prefs, counter(), false);
    // The import is still used for this run, although it could not be stored.
    EXPECT_TRUE(loaded.migratedFromPellow);
    ASSERT_TRUE(loaded.undecodable);
    EXPECT_EQ(loaded.undecodable->kept.error, "tolvane.varnel/settings.v1.unreadable: Read-only file system");
    EXPECT_EQ(prefs.get("tolvane.varnel"), "[]");
    // With every write refused, an unchanged document alone proves little; the recorded attempts
    // show that the loader did not even try to replace it.
    for (const auto& [domain, key] : prefs.writes)
        EXPECT_EQ(key, "settings.v1.unreadable");
}

TEST(SettingsStore, FallsBackToDefaultsAndLeavesTheDocumentsInPlace) {
    const std::optional<std::string> absent;
    struct Case {
        const char* what;
        std::optional<std::string> own, theirs;
    } cases[] = {
        {"nothing anywhere", absent, absent},
        {"own unreadable, no import", "{\"enabled\": true", absent},
        {"both unreadable", "[]", "{\"enabled\": true, \"devices\": []}"},
        {"no own, import unreadable", absent, "not json"},
    };
    // Each case gets fresh preferences, so a copy kept in one cannot satisfy the checks of the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPreferences prefs;
        if (c.own) prefs.put("tolvane.varnel", *c.own);
        if (c.theirs) prefs.put("tolvane.pellow", *c.theirs);

        auto loaded = loadSettings(prefs, counter(), false);
        EXPECT_FALSE(loaded.migratedFromPellow);
        // Equal only because both sides draw their ids from a new counter.
        EXPECT_EQ(loaded.settings, Settings::withDefaults(counter()));
        // The unreadable document stays in place until a good record is saved over it; a copy of its
        // bytes is all that may be written.
        EXPECT_EQ(prefs.get("tolvane.varnel"), c.own);
        EXPECT_EQ(prefs.get("tolvane.pellow"), c.theirs);
        for (const auto& [domain, key] : prefs.writes)
            EXPECT_EQ(domain + "/" + key, "tolvane.varnel/settings.v1.unreadable");
        if (c.own) {
            EXPECT_EQ(prefs.store.read("tolvane.varnel", "settings.v1.unreadable"), c.own);
        }
    }
}

// A document we cannot open is still the user's: it is neither replaced by an import nor copied, and the
// reason comes back so that the engine can say it and keep the file.
TEST(SettingsStore, AnOwnDocumentThatCannotBeReadIsKeptAndReported) {
    RecordingPreferences prefs;
    prefs.put("tolvane.varnel", document("Own", 1));
    prefs.ownError = "settings.v1: Permission denied";
    prefs.put("tolvane.pellow", document("Theirs", 2));

    auto loaded = loadSettings(prefs, counter(), false);
    EXPECT_EQ(loaded.unreadable, "settings.v1: Permission denied");
    EXPECT_FALSE(loaded.migratedFromPellow);
    EXPECT_EQ(loaded.settings, Settings::withDefaults(counter()));
    // Covers both halves at once: an import kept as ours or a copy of our document would each
    // appear here.
    EXPECT_TRUE(prefs.writes.empty());
}

TEST(SettingsStore, ScreenshotModeKeepsNoCopyOfAnUndecodableDocument) {
    RecordingPreferences prefs;
    prefs.put("tolvane.varnel", "{\"enabled\": true");
    // The last argument turns screenshot mode on; the same kind of cut-off document does get a
    // copy when it is false.
    auto loaded = loadSettings(prefs, counter(), true);
    // This field is for a document that could not be fetched. Here the bytes were read and merely
    // failed to decode, so it stays empty.
    EXPECT_FALSE(loaded.unreadable);
    EXPECT_EQ(loaded.settings, Settings::withDefaults(counter()));
    EXPECT_TRUE(prefs.writes.empty());
}

TEST(SettingsStore, SaveStoresTheJsonBytesUnderOurKey) {
    RecordingPreferences prefs;
    // Starts from a record unlike the defaults, so the final load cannot pass by falling back to
    // them.
    Settings s = decodeSettings(document("Own", 3)).value();
    saveSettings(prefs, s);
    // A plain save is a single write, with no copy made beside it.
    ASSERT_EQ(prefs.writes.size(), 1u);
    EXPECT_EQ(prefs.get("tolvane.varnel"), encodeSettings(s));
    EXPECT_FALSE(prefs.get("tolvane.pellow"));
    EXPECT_EQ(loadSettings(prefs, counter(), false).settings, s);
}

} // namespace
} // namespace varnel
