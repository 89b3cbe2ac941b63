#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Time.h"
#include "model/Uuid.h"

namespace varnel {

enum class DeviceKind { phone, watch, airpods, tag, ipad, mac, other };

std::string_view rawValue(DeviceKind kind);
std::optional<DeviceKind> deviceKindFromRaw(std::string_view raw);
// The kind's name as the user reads it: "iPhone", "Apple Watch", ...
std::string_view title(DeviceKind kind);

// One device the user watches.
struct TrackedDevice {
    Uuid id;
    std::string name;
    DeviceKind kind = DeviceKind::other;
    bool paused = false;
    std::optional<std::string> customName;
    std::optional<std::string> model;

    // The custom name when there is one (even an empty one), otherwise the advertised name.
    const std::string& label() const { return customName ? *customName : name; }

    bool operator==(const TrackedDevice&) const = default;
};

// One location: a named pair of range threshold and lock delay.
struct LockMode {
    Uuid id = randomUuid();
    std::string name;
    int threshold = 0;
    int delay = 0;
    bool builtIn = false;
    std::optional<std::string> icon;
    std::optional<int> learned;
    // The networks (their connection names) on which this location is chosen by itself; a network
    // belongs to one location at most.
    std::vector<std::string> networks = {};

    static constexpr std::string_view defaultSymbol = "mappin.and.ellipse";
    // The icons of the supplied presets; older stored data is recognised by them.
    static constexpr std::array<std::string_view, 3> fixedIcons = {"building.2.fill", "briefcase.fill",
                                                                   "cup.and.saucer.fill"};

    // "-65 dBm · 10 s"
    std::string summary() const;
    std::string symbol() const { return icon ? *icon : std::string(defaultSymbol); }

    // The four supplied locations for a threshold and a delay, each with a fresh identifier.
    static std::vector<LockMode> defaults(int threshold, int delay, const IdSource& newId = randomUuid);

    bool operator==(const LockMode&) const = default;
};

enum class LowPowerMode { off, on, automatic };

inline constexpr std::array<LowPowerMode, 3> allLowPowerModes = {LowPowerMode::off, LowPowerMode::on,
                                                                 LowPowerMode::automatic};
std::string_view rawValue(LowPowerMode mode);
std::string_view title(LowPowerMode mode);
std::optional<LowPowerMode> lowPowerModeFromRaw(std::string_view raw);

// Everything the program keeps between runs, stored whole as one JSON document.
struct Settings {
    bool enabled = true;
    std::vector<TrackedDevice> devices;
    std::vector<LockMode> modes = legacyPresets(randomUuid);
    std::optional<Uuid> selectedMode;
    std::string lockDay;
    int lockCount = 0;
    std::optional<Instant> pausedUntil;
    std::optional<int> learnedThreshold;
    std::optional<int> locationsVersion;
    std::optional<LowPowerMode> lowPowerModeSetting;
    std::optional<int> lowPowerEverySetting;
    std::optional<bool> lowPowerManualSetting;
    std::optional<bool> lowPowerAutoSetting;
    std::optional<bool> lockOnBluetoothOffSetting;
    // A notification halfway through a walk-away delay; off unless asked for.
    std::optional<bool> warnBeforeLock;

    static constexpr std::string_view key = "settings.v1";

    // The record a first start begins from; its two presets are replaced by the location migration.
    static Settings withDefaults(const IdSource& newId);
    // "Normal" (-75 dBm, 10 s) and "Strict" (-65 dBm, 5 s), the presets of the earliest stored form.
    static std::vector<LockMode> legacyPresets(const IdSource& newId);

    LowPowerMode lowPowerMode() const;
    void setLowPowerMode(LowPowerMode mode);
    int lowPowerEvery() const { return lowPowerEverySetting.value_or(5); }
    void setLowPowerEvery(int seconds) { lowPowerEverySetting = seconds; }
    bool lockOnBluetoothOff() const { return lockOnBluetoothOffSetting.value_or(true); }
    void setLockOnBluetoothOff(bool on) { lockOnBluetoothOffSetting = on; }
    bool warnsBeforeLock() const { return warnBeforeLock.value_or(false); }

    bool operator==(const Settings&) const = default;
};

} // namespace varnel
