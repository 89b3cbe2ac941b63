#pragma once

#include "model/Preferences.h"
#include "model/Records.h"

namespace varnel {

inline constexpr std::string_view appDomain = "tolvane.varnel";
// The earlier product's domain: read once for the import, never written.
inline constexpr std::string_view pellowDomain = "tolvane.pellow";

// Where an unreadable settings document is kept before a good record is saved over it.
inline constexpr std::string_view unreadableKey = "settings.v1.unreadable";

struct LoadedSettings {
    Settings settings;
    // This run's settings were imported from the earlier product.
    bool migratedFromPellow = false;
};

// Our own stored record; else the earlier product's, imported and stored as ours; else the defaults.
// Never fails: an unreadable document is left in place until a good record is saved over it.
LoadedSettings loadSettings(Preferences& prefs, const IdSource& newId);
void saveSettings(Preferences& prefs, const Settings& settings);

} // namespace varnel
