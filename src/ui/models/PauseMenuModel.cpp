/*
 * Builds the pause menu from the engine's enabled setting: one resume row while it is off,
 * otherwise three timed pauses, a separator and a row without a time limit. Title, symbol and
 * indicator follow the same setting.
 */
#include "ui/models/PauseMenuModel.h"

#include "ui/models/Kept.h"

namespace varnel::ui {

// MenuItemsModel calls entries() during its own construction, so core_ must be declared before
// items_.
PauseMenuModel::PauseMenuModel(Core& core, QObject* parent)
    : QObject(parent), core_(core), items_(new MenuItemsModel([this] { return entries(); }, this)) {}

QString PauseMenuModel::title() const {
    return core_.settings().enabled ? QStringLiteral("Pause") : QStringLiteral("Resume");
}

QString PauseMenuModel::symbol() const {
    return core_.settings().enabled ? QStringLiteral("pause.circle") : QStringLiteral("play.circle");
}

std::vector<MenuEntry> PauseMenuModel::entries() const {
    // The actions capture the engine itself and not this model, so they don't depend on the
    // model's lifetime.
    Core& core = core_;
    if (!core.settings().enabled)
        return {{.key = QStringLiteral("pauseItemResume"),
                 .label = QStringLiteral("Resume Now"),
                 .action = [&core] { core.setEnabled(true); }}};
    std::vector<MenuEntry> all;
    // Lengths are in seconds and also form the key: 900 gives "pauseItem900" and a call of
    // pause(900).
    const std::pair<int, const char*> choices[] = {{900, "15 Minutes"}, {3600, "1 Hour"}, {10800, "3 Hours"}};
    for (const auto& [seconds, label] : choices)
        all.push_back({.key = QStringLiteral("pauseItem%1").arg(seconds),
                       .label = QString::fromLatin1(label),
                       .action = [&core, seconds = seconds] { core.pause(seconds); }});
    all.push_back({.key = QStringLiteral("pauseSeparator"), .separator = true});
    all.push_back({.key = QStringLiteral("pauseItemOff"),
                   .label = QStringLiteral("Until I Turn It Back On"),
                   .action = [&core] { core.setEnabled(false); }});
    return all;
}

void PauseMenuModel::refresh() {
    // The rows are brought up to date before changed() announces the new title.
    items_->refresh();
    if (keep(shown_, std::tuple(title(), symbol(), showIndicator()))) emit changed();
}

} // namespace varnel::ui
