#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Records.h"

namespace varnel {

// The stored JSON form of the settings. Decoding is all or nothing: any missing required key, wrong
// type, malformed identifier or unknown enumeration value anywhere gives no record at all.
std::optional<Settings> decodeSettings(std::string_view json);
// The same, with what was wrong when there is no record ("devices[0].kind: not a kind of device").
struct SettingsDecoding {
    std::optional<Settings> settings;
    std::string error;
};
SettingsDecoding decodeSettingsExplained(std::string_view json);
// Absent optionals are left out; identifiers are written in upper case; dates as seconds since 2001.
std::string encodeSettings(const Settings& settings);

} // namespace varnel
