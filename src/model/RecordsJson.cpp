/*
 * Converts the settings record to and from its JSON text. Decoding parses the text, then walks the
 * tree with small readers that either return a value or throw; each enclosing member or list item
 * adds its name to the error on the way out, and the public function turns the exception into a
 * message. Encoding builds an ordered tree by hand, using the same keys, and leaves out empty
 * optionals. A field added to the record needs a line in both directions, and must be optional if
 * documents stored without it are still to load.
 */
#include "model/RecordsJson.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace varnel {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Raised inside the decoder only, with what was wrong and where; it never leaves this file.
struct Unreadable {
    std::string why;
    std::string where; // "devices[0].kind"
    // A fault in the document as a whole has no place, so only the reason is given.
    std::string said() const { return where.empty() ? why : where + ": " + why; }
};

// An explicit null counts as absent, so null fails a required key and leaves an optional one
// empty. The pointer refers into the document and is valid only while that lives.
const json* find(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// What went wrong inside a member or an item is said with its place: "devices[1].kind".
template <typename Read> auto inside(const std::string& place, Read read) {
    // The path grows from the inside out: a bad kind starts with no place, becomes "kind", then
    // "[0].kind", then "devices[0].kind". No dot goes before a bracket or after the last name. The
    // exception is caught by reference and rethrown with a bare throw, so the changed place
    // travels on.
    try {
        return read();
    } catch (Unreadable& wrong) {
        wrong.where = place + (wrong.where.empty() || wrong.where.starts_with('[') ? "" : ".") + wrong.where;
        throw;
    }
}

template <typename Read> auto required(const json& object, const char* key, Read read) {
    const json* value = find(object, key);
    // Thrown outside inside(), with the key already as its place; otherwise the key would appear
    // twice.
    if (!value) throw Unreadable{"missing", key};
    return inside(key, [&] { return read(*value); });
}

// Optional covers absence only: a value that is present but of the wrong type still throws and
// fails the whole document.
template <typename T, typename Read>
std::optional<T> optional(const json& object, const char* key, Read read) {
    const json* value = find(object, key);
    if (!value) return std::nullopt;
    return inside(key, [&] { return std::optional<T>(read(*value)); });
}

bool asBool(const json& v) {
    if (!v.is_boolean()) throw Unreadable{"not true or false"};
    return v.get<bool>();
}

int asInt(const json& v) {
    const Unreadable notAnInt{"not a whole number in range"};
    // Some tools write every number with a fraction: a whole one such as 8.0 is still that integer.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range is tested before the cast, since converting a double that int cannot hold is
        // undefined. A fraction such as 8.5 differs from its truncated value and is refused.
        if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())) ||
            d != std::trunc(d))
            throw notAnInt;
        return int(d);
    }
    if (!v.is_number_integer()) throw notAnInt;
    // The parser keeps non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own type: 3000000000 is refused here instead of wrapping to a negative int.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) throw notAnInt;
        return int(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) throw notAnInt;
    return int(i);
}

std::string asString(const json& v) {
    if (!v.is_string()) throw Unreadable{"not a text"};
    return v.get<std::string>();
}

// Either letter case is accepted, but the encoder writes upper case, so a lower-case identifier
// changes its spelling on the next save.
Uuid asUuid(const json& v) {
    if (auto u = Uuid::parse(asString(v))) return *u;
    throw Unreadable{"not an identifier"};
}

void mustBeObject(const json& v) {
    if (!v.is_object()) throw Unreadable{"not an object"};
}

// Members are read in this order and the first fault ends the decoding, so one message names one
// problem.
TrackedDevice decodeDevice(const json& v) {
    mustBeObject(v);
    TrackedDevice d;
    d.id = required(v, "id", asUuid);
    d.name = required(v, "name", asString);
    d.kind = required(v, "kind", [](const json& n) {
        if (auto kind = deviceKindFromRaw(asString(n))) return *kind;
        throw Unreadable{"not a kind of device"};
    });
    d.paused = required(v, "paused", asBool);
    d.customName = optional<std::string>(v, "customName", asString);
    d.model = optional<std::string>(v, "model", asString);
    return d;
}

// Returns a reader rather than a list, so that it can be handed to required() or optional() like
// asInt. The item reader is captured by copy because the returned lambda outlives this call.
template <typename T, typename Read> auto listOf(Read read) {
    return [read](const json& v) {
        if (!v.is_array()) throw Unreadable{"not a list"};
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(inside("[" + std::to_string(i) + "]", [&] { return read(v[i]); }));
        return out;
    };
}

LockMode decodeMode(const json& v) {
    mustBeObject(v);
    // The values are matched to LockMode's members by position, so this order must follow the
    // struct. Braced initialisers run left to right, which also fixes which missing key is
    // reported first.
    LockMode m{required(v, "id", asUuid),
               required(v, "name", asString),
               required(v, "threshold", asInt),
               required(v, "delay", asInt),
               required(v, "builtIn", asBool),
               std::nullopt,
               std::nullopt};
    m.icon = optional<std::string>(v, "icon", asString);
    m.learned = optional<int>(v, "learned", asInt);
    // An absent list reads as empty, the counterpart of the encoder leaving an empty one out.
    m.networks = optional<std::vector<std::string>>(v, "networks", listOf<std::string>(asString))
                     .value_or(std::vector<std::string>{});
    return m;
}

Settings decode(const json& v) {
    if (!v.is_object()) throw Unreadable{"not a JSON object"};
    Settings s;
    s.enabled = required(v, "enabled", asBool);
    s.devices = required(v, "devices", listOf<TrackedDevice>(decodeDevice));
    s.modes = required(v, "modes", listOf<LockMode>(decodeMode));
    s.selectedMode = optional<Uuid>(v, "selectedMode", asUuid);
    s.lockDay = required(v, "lockDay", asString);
    s.lockCount = required(v, "lockCount", asInt);
    // Stored dates count from 2001: 0 becomes 978307200 in Unix time. Whole and fractional numbers
    // are both accepted.
    s.pausedUntil = optional<Instant>(v, "pausedUntil", [](const json& n) {
        if (!n.is_number()) throw Unreadable{"not a number"};
        return Instant::fromReference(n.get<double>());
    });
    s.learnedThreshold = optional<int>(v, "learnedThreshold", asInt);
    s.locationsVersion = optional<int>(v, "locationsVersion", asInt);
    s.lowPowerModeSetting = optional<LowPowerMode>(v, "lowPowerModeSetting", [](const json& n) {
        if (auto mode = lowPowerModeFromRaw(asString(n))) return *mode;
        throw Unreadable{"not a low power mode"};
    });
    s.lowPowerEverySetting = optional<int>(v, "lowPowerEverySetting", asInt);
    s.lowPowerManualSetting = optional<bool>(v, "lowPowerManualSetting", asBool);
    s.lowPowerAutoSetting = optional<bool>(v, "lowPowerAutoSetting", asBool);
    s.lockOnBluetoothOffSetting = optional<bool>(v, "lockOnBluetoothOffSetting", asBool);
    s.warnBeforeLock = optional<bool>(v, "warnBeforeLock", asBool);
    return s;
}

// For types the JSON library stores directly. Identifiers, dates and enumerations are converted by
// their callers first.
template <typename T> void put(ordered& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// The ordered object keeps keys in the order they are assigned, so these lines set the order in
// the stored text.
ordered encodeDevice(const TrackedDevice& d) {
    ordered o;
    o["id"] = d.id.text();
    o["name"] = d.name;
    o["kind"] = std::string(rawValue(d.kind));
    o["paused"] = d.paused;
    put(o, "customName", d.customName);
    put(o, "model", d.model);
    return o;
}

ordered encodeMode(const LockMode& m) {
    ordered o;
    o["id"] = m.id.text();
    o["name"] = m.name;
    o["threshold"] = m.threshold;
    o["delay"] = m.delay;
    o["builtIn"] = m.builtIn;
    put(o, "icon", m.icon);
    put(o, "learned", m.learned);
    // Absent while empty: older versions, which ignore keys they do not know, read the same document.
    if (!m.networks.empty()) o["networks"] = m.networks;
    return o;
}

} // namespace

// Exactly one side is filled: the record with an empty error, or no record and a reason. Syntax
// errors come from the library, faults of content from the readers above.
SettingsDecoding decodeSettingsExplained(std::string_view text) {
    try {
        return {decode(json::parse(text)), {}};
    } catch (const Unreadable& wrong) {
        return {std::nullopt, wrong.said()};
    } catch (const json::exception& wrong) {
        // "[json.exception.parse_error.101] parse error at line 1, ...": the part after the bracket.
        std::string_view why = wrong.what();
        // Skips the bracket and the space after it. A message without that prefix is kept whole.
        if (auto end = why.find("] "); why.starts_with('[') && end != std::string_view::npos)
            why.remove_prefix(end + 2);
        return {std::nullopt, std::string(why)};
    }
}

std::optional<Settings> decodeSettings(std::string_view text) {
    return decodeSettingsExplained(text).settings;
}

std::string encodeSettings(const Settings& s) {
    ordered o;
    o["enabled"] = s.enabled;
    // Set to an array before the loop so that a record with no devices stores [], which the
    // decoder requires; null would count as missing.
    o["devices"] = ordered::array();
    for (const auto& d : s.devices)
        o["devices"].push_back(encodeDevice(d));
    o["modes"] = ordered::array();
    for (const auto& m : s.modes)
        o["modes"].push_back(encodeMode(m));
    if (s.selectedMode) o["selectedMode"] = s.selectedMode->text();
    o["lockDay"] = s.lockDay;
    o["lockCount"] = s.lockCount;
    if (s.pausedUntil) o["pausedUntil"] = s.pausedUntil->sinceReference();
    put(o, "learnedThreshold", s.learnedThreshold);
    put(o, "locationsVersion", s.locationsVersion);
    // Written as its word: the library would store a bare enumerator as a number, which the
    // decoder refuses.
    if (s.lowPowerModeSetting) o["lowPowerModeSetting"] = std::string(rawValue(*s.lowPowerModeSetting));
    put(o, "lowPowerEverySetting", s.lowPowerEverySetting);
    put(o, "lowPowerManualSetting", s.lowPowerManualSetting);
    put(o, "lowPowerAutoSetting", s.lowPowerAutoSetting);
    put(o, "lockOnBluetoothOffSetting", s.lockOnBluetoothOffSetting);
    put(o, "warnBeforeLock", s.warnBeforeLock);
    // Names come from devices and users; replace invalid UTF-8 rather than fail to store the record.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace varnel
