#include "model/SettingsStore.h"

#include "model/RecordsJson.h"

namespace varnel {

LoadedSettings loadSettings(Preferences& prefs, const IdSource& newId, bool screenshotMode) {
    StoredValue own = prefs.lookup(appDomain, Settings::key);
    // Only a document that is not there means a first start; one we cannot read is still the user's.
    if (own.error) return {Settings::withDefaults(newId), false, own.error, std::nullopt};
    std::optional<LoadedSettings::SetAside> undecodable;
    if (own.bytes) {
        auto decoded = decodeSettingsExplained(*own.bytes);
        if (decoded.settings) return {std::move(*decoded.settings), false, std::nullopt, std::nullopt};
        // The next save replaces the undecodable document; keep its bytes so nothing the user had is lost.
        // Screenshot mode saves nothing, so it needs no copy.
        if (!screenshotMode)
            undecodable = {prefs.location(appDomain, Settings::key), std::move(decoded.error),
                           prefs.write(appDomain, unreadableKey, *own.bytes),
                           prefs.location(appDomain, unreadableKey)};
    }
    if (auto bytes = prefs.read(pellowDomain, Settings::key)) {
        if (auto imported = decodeSettings(*bytes)) {
            // An undecodable document whose bytes could not be kept is not saved over.
            if (!undecodable || undecodable->kept) saveSettings(prefs, *imported);
            return {std::move(*imported), true, std::nullopt, std::move(undecodable)};
        }
    }
    return {Settings::withDefaults(newId), false, std::nullopt, std::move(undecodable)};
}

WriteResult saveSettings(Preferences& prefs, const Settings& settings) {
    return prefs.write(appDomain, Settings::key, encodeSettings(settings));
}

} // namespace varnel
