#include "model/RecordsJson.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace varnel {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Raised inside the decoder only; it never leaves this file.
struct Unreadable {};

const json* find(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const json& required(const json& object, const char* key) {
    if (const json* value = find(object, key)) return *value;
    throw Unreadable{};
}

bool asBool(const json& v) {
    if (!v.is_boolean()) throw Unreadable{};
    return v.get<bool>();
}

int asInt(const json& v) {
    // Some tools write every number with a fraction: a whole one such as 8.0 is still that integer.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())) ||
            d != std::trunc(d))
            throw Unreadable{};
        return int(d);
    }
    if (!v.is_number_integer()) throw Unreadable{};
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) throw Unreadable{};
        return int(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) throw Unreadable{};
    return int(i);
}

std::string asString(const json& v) {
    if (!v.is_string()) throw Unreadable{};
    return v.get<std::string>();
}

Uuid asUuid(const json& v) {
    if (auto u = Uuid::parse(asString(v))) return *u;
    throw Unreadable{};
}

template <typename T, typename Read>
std::optional<T> optional(const json& object, const char* key, Read read) {
    if (const json* value = find(object, key)) return read(*value);
    return std::nullopt;
}

TrackedDevice decodeDevice(const json& v) {
    if (!v.is_object()) throw Unreadable{};
    TrackedDevice d;
    d.id = asUuid(required(v, "id"));
    d.name = asString(required(v, "name"));
    auto kind = deviceKindFromRaw(asString(required(v, "kind")));
    if (!kind) throw Unreadable{};
    d.kind = *kind;
    d.paused = asBool(required(v, "paused"));
    d.customName = optional<std::string>(v, "customName", asString);
    d.model = optional<std::string>(v, "model", asString);
    return d;
}

LockMode decodeMode(const json& v) {
    if (!v.is_object()) throw Unreadable{};
    LockMode m{asUuid(required(v, "id")), asString(required(v, "name")), asInt(required(v, "threshold")),
               asInt(required(v, "delay")), asBool(required(v, "builtIn")), std::nullopt, std::nullopt};
    m.icon = optional<std::string>(v, "icon", asString);
    m.learned = optional<int>(v, "learned", asInt);
    return m;
}

template <typename T, typename Read> std::vector<T> decodeList(const json& v, Read read) {
    if (!v.is_array()) throw Unreadable{};
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) out.push_back(read(item));
    return out;
}

Settings decode(const json& v) {
    if (!v.is_object()) throw Unreadable{};
    Settings s;
    s.enabled = asBool(required(v, "enabled"));
    s.devices = decodeList<TrackedDevice>(required(v, "devices"), decodeDevice);
    s.modes = decodeList<LockMode>(required(v, "modes"), decodeMode);
    s.selectedMode = optional<Uuid>(v, "selectedMode", asUuid);
    s.lockDay = asString(required(v, "lockDay"));
    s.lockCount = asInt(required(v, "lockCount"));
    s.pausedUntil = optional<Instant>(v, "pausedUntil", [](const json& n) {
        if (!n.is_number()) throw Unreadable{};
        return Instant::fromReference(n.get<double>());
    });
    s.learnedThreshold = optional<int>(v, "learnedThreshold", asInt);
    s.locationsVersion = optional<int>(v, "locationsVersion", asInt);
    s.lowPowerModeSetting = optional<LowPowerMode>(v, "lowPowerModeSetting", [](const json& n) {
        if (auto mode = lowPowerModeFromRaw(asString(n))) return *mode;
        throw Unreadable{};
    });
    s.lowPowerEverySetting = optional<int>(v, "lowPowerEverySetting", asInt);
    s.lowPowerManualSetting = optional<bool>(v, "lowPowerManualSetting", asBool);
    s.lowPowerAutoSetting = optional<bool>(v, "lowPowerAutoSetting", asBool);
    s.lockOnBluetoothOffSetting = optional<bool>(v, "lockOnBluetoothOffSetting", asBool);
    return s;
}

template <typename T> void put(ordered& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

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
    return o;
}

} // namespace

std::optional<Settings> decodeSettings(std::string_view text) {
    try {
        return decode(json::parse(text));
    } catch (const Unreadable&) {
        return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string encodeSettings(const Settings& s) {
    ordered o;
    o["enabled"] = s.enabled;
    o["devices"] = ordered::array();
    for (const auto& d : s.devices) o["devices"].push_back(encodeDevice(d));
    o["modes"] = ordered::array();
    for (const auto& m : s.modes) o["modes"].push_back(encodeMode(m));
    if (s.selectedMode) o["selectedMode"] = s.selectedMode->text();
    o["lockDay"] = s.lockDay;
    o["lockCount"] = s.lockCount;
    if (s.pausedUntil) o["pausedUntil"] = s.pausedUntil->sinceReference();
    put(o, "learnedThreshold", s.learnedThreshold);
    put(o, "locationsVersion", s.locationsVersion);
    if (s.lowPowerModeSetting) o["lowPowerModeSetting"] = std::string(rawValue(*s.lowPowerModeSetting));
    put(o, "lowPowerEverySetting", s.lowPowerEverySetting);
    put(o, "lowPowerManualSetting", s.lowPowerManualSetting);
    put(o, "lowPowerAutoSetting", s.lowPowerAutoSetting);
    put(o, "lockOnBluetoothOffSetting", s.lockOnBluetoothOffSetting);
    // Names come from devices and users; replace invalid UTF-8 rather than fail to store the record.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace varnel
