#include "model/SettingsStore.h"

#include "model/RecordsJson.h"

namespace varnel {

LoadedSettings loadSettings(Preferences& prefs, const IdSource& newId) {
    if (auto bytes = prefs.read(appDomain, Settings::key)) {
        if (auto own = decodeSettings(*bytes)) return {std::move(*own), false};
        // The next save replaces the unreadable document; keep its bytes so nothing the user had is lost.
        prefs.write(appDomain, unreadableKey, *bytes);
    }
    if (auto bytes = prefs.read(pellowDomain, Settings::key)) {
        if (auto imported = decodeSettings(*bytes)) {
            saveSettings(prefs, *imported);
            return {std::move(*imported), true};
        }
    }
    return {Settings::withDefaults(newId), false};
}

void saveSettings(Preferences& prefs, const Settings& settings) {
    prefs.write(appDomain, Settings::key, encodeSettings(settings));
}

} // namespace varnel
