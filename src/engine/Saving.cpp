#include <algorithm>

#include "engine/Core.h"
#include "model/Text.h"

namespace varnel {

namespace {

// The engine's own changes come in bursts (a device reporting its name, a lock and its count): they are
// stored at most this often.
constexpr double engineSavesEvery = 1.0;
// After a failed save the settings are tried again this often, changed or not.
constexpr double retryFailedSaveEvery = 30.0;

} // namespace

void Core::setSettings(Settings settings, bool byUser) {
    settings_ = std::move(settings);
    if (!demo_ && !keepStored_) {
        const double wait = byUser || !lastSave_ ? 0.0 : *lastSave_ + engineSavesEvery - now();
        if (starting_) {
            // What start-up works out is stored once, at its end.
            saveWaiting_ = true;
        } else if (wait <= 0) {
            save();
        } else if (!saveWaiting_) {
            saveWaiting_ = true;
            later(wait, [this] { saveIfWaiting(); });
        }
    }
    published();
}

void Core::saveIfWaiting() {
    if (saveWaiting_) save();
}

void Core::save() {
    saveWaiting_ = false;
    lastSave_ = now();
    const WriteResult written = saveSettings(platform_.preferences, settings_);
    if (written) {
        if (!saveFailures_.empty()) log("Settings saved");
        saveFailures_.clear();
        return;
    }
    const std::string why = clipped(*written.error);
    if (std::find(saveFailures_.begin(), saveFailures_.end(), why) != saveFailures_.end()) return;
    log("Settings not saved (" + why + ")");
    saveFailures_.push_back(why);
    if (saveFailures_.size() == 1)
        platform_.notifier.notify("Varnel cannot save its settings",
                                  "Your settings hold while Varnel runs, but they could not be stored (" +
                                      why + ").",
                                  Urgency::normal);
}

void Core::retryFailedSave(Steady t) {
    // Nothing else may change for a long while: a disk with room again still gets the settings.
    if (!saveFailures_.empty() && !saveWaiting_ && lastSave_ && t - *lastSave_ >= retryFailedSaveEvery)
        save();
}

void Core::reportStoredSettings(const LoadedSettings& loaded) {
    // Running on defaults means no device watched: the user must hear of it, not only the log.
    const std::string title = loaded.migratedFromPellow ? "Varnel started with the settings from Pellow"
                                                        : "Varnel started with default settings";
    if (loaded.unreadable) {
        log("Cannot read settings (" + clipped(*loaded.unreadable) +
            "), running on defaults; the file is kept until a "
            "setting changes");
        platform_.notifier.notify(title,
                                  "Its settings could not be read (" + clipped(*loaded.unreadable) +
                                      "). The file stays as it is until you change a setting.",
                                  Urgency::normal);
    }
    if (const auto& aside = loaded.undecodable) {
        const std::string running = loaded.migratedFromPellow ? "the settings from Pellow" : "defaults";
        const std::string where = aside->kept ? "the old file is kept as " + aside->keptIn
                                              : "no copy could be made (" + clipped(*aside->kept.error) +
                                                    "), so the file is kept until a setting changes";
        log("Settings in " + aside->file + " could not be read (" + clipped(aside->why) + "), running on " +
            running + "; " + where);
        const std::string old = aside->kept ? "are kept in " + aside->keptIn
                                            : "stay in " + aside->file + " until you change a setting";
        platform_.notifier.notify(title, "Its settings could not be read. The old ones " + old + ".",
                                  Urgency::normal);
    }
}

} // namespace varnel
