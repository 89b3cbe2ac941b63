#include "model/SettingsStore.h"

#include "model/RecordsJson.h"

namespace varnel {

LoadedSettings loadSettings(Preferences& prefs, const IdSource& newId, bool screenshotMode) {
    StoredValue own = prefs.lookup(appDomain, Settings::key);
    // Only a document that is not there means a first start; one we cannot read is still the user's.
    if (own.error) return {Settings::withDefaults(newId), false, own.error};
    if (own.bytes) {
        if (auto decoded = decodeSettings(*own.bytes)) return {std::move(*decoded), false, std::nullopt};
        // The next save replaces the unreadable document; keep its bytes so nothing the user had is lost.
        if (!screenshotMode) prefs.write(appDomain, unreadableKey, *own.bytes);
    }
    if (auto bytes = prefs.read(pellowDomain, Settings::key)) {
        if (auto imported = decodeSettings(*bytes)) {
            saveSettings(prefs, *imported);
            return {std::move(*imported), true, std::nullopt};
        }
    }
    return {Settings::withDefaults(newId), false, std::nullopt};
}

void saveSettings(Preferences& prefs, const Settings& settings) {
    prefs.write(appDomain, Settings::key, encodeSettings(settings));
}

} // namespace varnel
