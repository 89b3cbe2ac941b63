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
    // Our stored document is there but could not be opened or read, and why: these are the defaults, and
    // the document must not be saved over until the user changes something.
    std::optional<std::string> unreadable;
    // Our stored document was read but did not decode.
    struct SetAside {
        std::string file; // where it is
        std::string why;  // what was wrong in it
        WriteResult kept; // its bytes copied to `keptIn`, or why not
        std::string keptIn;
    };
    std::optional<SetAside> undecodable;
};

// Our own stored record; else the earlier product's, imported and stored as ours; else the defaults.
// Never fails. A document that does not decode is copied to `unreadableKey` first (not in screenshot
// mode, which leaves no trace), since the next save replaces it, and reported in `undecodable` (an import
// is then stored only when that copy was made); one that cannot even be read is left alone and reported
// in `unreadable`, with no import.
LoadedSettings loadSettings(Preferences& prefs, const IdSource& newId, bool screenshotMode);
WriteResult saveSettings(Preferences& prefs, const Settings& settings);

} // namespace varnel
