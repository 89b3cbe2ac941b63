/*
 * Turns device kinds and low power modes into stored words and user-facing titles and back, builds
 * the supplied locations, and settles which low power mode applies. Writing and reading a stored
 * word share one table, so the two directions agree. The low power getter falls back on two older
 * flags until the setter stores a mode and clears them.
 */
#include "model/Records.h"

#include <algorithm>
#include <cstdint>

namespace varnel {
namespace {

// Indexed by the enumerator's value, so the order must match DeviceKind: "tag" at index 3 is
// DeviceKind::tag.
constexpr std::array<std::string_view, 7> kindNames = {"phone", "watch", "airpods", "tag",
                                                       "ipad",  "mac",   "other"};
constexpr std::array<std::string_view, 7> kindTitles = {"iPhone", "Apple Watch", "AirPods",     "AirTag",
                                                        "iPad",   "Computer",    "Apple device"};
constexpr std::array<std::string_view, 3> lowPowerNames = {"off", "on", "auto"};
constexpr std::array<std::string_view, 3> lowPowerTitles = {"Off", "On", "Auto"};

// The position of the match becomes the enumerator; matching is exact, so "Phone" is not found.
template <typename E, std::size_t N>
std::optional<E> fromTable(const std::array<std::string_view, N>& names, std::string_view raw) {
    auto it = std::find(names.begin(), names.end(), raw);
    if (it == names.end()) return std::nullopt;
    return E(it - names.begin());
}

} // namespace

std::string_view rawValue(DeviceKind kind) {
    return kindNames[std::size_t(kind)];
}
std::optional<DeviceKind> deviceKindFromRaw(std::string_view raw) {
    return fromTable<DeviceKind>(kindNames, raw);
}
std::string_view title(DeviceKind kind) {
    return kindTitles[std::size_t(kind)];
}

std::string_view rawValue(LowPowerMode mode) {
    return lowPowerNames[std::size_t(mode)];
}
std::string_view title(LowPowerMode mode) {
    return lowPowerTitles[std::size_t(mode)];
}
std::optional<LowPowerMode> lowPowerModeFromRaw(std::string_view raw) {
    return fromTable<LowPowerMode>(lowPowerNames, raw);
}

std::string LockMode::summary() const {
    return std::to_string(threshold) + " dBm \u00B7 " + std::to_string(delay) + " s";
}

std::vector<LockMode> LockMode::defaults(int threshold, int delay, const IdSource& newId) {
    auto preset = [&](const char* name, int t, int d, bool builtIn, const char* icon) {
        return LockMode{newId(), name, t, d, builtIn, std::string(icon), std::nullopt};
    };
    std::vector<LockMode> presets;
    presets.push_back(preset("Office", threshold, delay, true, "building.2.fill"));
    presets.push_back(preset("Work", threshold, delay, true, "briefcase.fill"));
    // Ten dBm above the given threshold but capped at -50: -75 gives -65, while -55 gives -50, not
    // -45. The sum is taken in 64 bits so that a huge threshold cannot overflow int.
    presets.push_back(preset("Public", int(std::min(std::int64_t(threshold) + 10, std::int64_t(-50))),
                             std::min(delay, 5), true, "cup.and.saucer.fill"));
    presets.push_back(preset("Custom", threshold, delay, false, "slider.horizontal.3"));
    return presets;
}

std::vector<LockMode> Settings::legacyPresets(const IdSource& newId) {
    return {LockMode{newId(), "Normal", -75, 10, true, std::nullopt, std::nullopt},
            LockMode{newId(), "Strict", -65, 5, true, std::nullopt, std::nullopt}};
}

Settings Settings::withDefaults(const IdSource& newId) {
    Settings s;
    s.modes = legacyPresets(newId);
    return s;
}

// A stored mode wins. Otherwise a manual flag of true means on, and an automatic flag that is
// absent or true means automatic; only an explicit false gives off.
LowPowerMode Settings::lowPowerMode() const {
    if (lowPowerModeSetting) return *lowPowerModeSetting;
    if (lowPowerManualSetting == true) return LowPowerMode::on;
    if (!lowPowerAutoSetting || *lowPowerAutoSetting) return LowPowerMode::automatic;
    return LowPowerMode::off;
}

// Clearing the older flags leaves the mode as the single source, and the encoder then omits them.
void Settings::setLowPowerMode(LowPowerMode mode) {
    lowPowerModeSetting = mode;
    lowPowerManualSetting.reset();
    lowPowerAutoSetting.reset();
}

} // namespace varnel
