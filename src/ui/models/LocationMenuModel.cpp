/*
 * Builds the location menu from the engine's settings: one entry per stored location, then the
 * network choice when there is a network, adding a location, and renaming or deleting the current
 * one. Entries are made anew whenever the items model asks for them, and their actions hold a
 * location's identifier rather than the location, looking it up again when they run.
 */
#include "ui/models/LocationMenuModel.h"

#include "ui/models/Kept.h"

namespace varnel::ui {
namespace {

// The location as it is stored when the command runs: the menu may have been open a while.
std::optional<LockMode> stored(const Core& core, const Uuid& id) {
    // Hands back a copy, or nothing when the location has been deleted in the meantime; the
    // actions then do nothing.
    for (const auto& m : core.settings().modes)
        if (m.id == id) return m;
    return std::nullopt;
}

} // namespace

LocationMenuModel::LocationMenuModel(Core& core, QObject* parent)
    : QObject(parent), core_(core), items_(new MenuItemsModel([this] { return entries(); }, this)) {}

std::vector<MenuEntry> LocationMenuModel::entries() const {
    // The actions capture this reference, which names the engine itself, so they stay usable after
    // this method returns and do not hold the model.
    Core& core = core_;
    std::vector<MenuEntry> all;
    const LockMode& current = core.mode();
    const auto& modes = core.settings().modes;
    // Keys are numbered by position, so a key names a place in the menu: after the first location
    // is deleted, the second one becomes "locationItem_0".
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const LockMode& m = modes[i];
        // Copied because the action outlives the loop, and m refers into a settings list that may
        // change before the click.
        const Uuid id = m.id;
        all.push_back(
            {.key = QStringLiteral("locationItem_%1").arg(i),
             .label = QString::fromStdString(m.name),
             .symbol = m.id == current.id ? QStringLiteral("checkmark") : QString::fromStdString(m.symbol()),
             .action = [&core, id] {
                 if (auto m = stored(core, id)) core.select(*m);
             }});
    }
    all.push_back({.key = QStringLiteral("locationSeparator"), .separator = true});
    // While the computer is on a network, the current location can be chosen by itself there; the item names
    // the network it ties the location to.
    if (core.networkAvailable() && core.network())
        all.push_back(
            {.key = QStringLiteral("useHereItem"),
             .label =
                 QStringLiteral("Use Here Automatically (%1)").arg(QString::fromStdString(*core.network())),
             .symbol = core.locationFollowsNetwork() ? QStringLiteral("checkmark") : QString(),
             .action = [&core] { core.toggleLocationFollowsNetwork(); }});
    // At the limit the item stays in the menu, disabled, and its label tells the maximum.
    all.push_back({.key = QStringLiteral("newLocationItem"),
                   .label = core.canAddLocation()
                                ? QStringLiteral("New Location\u2026")
                                : QStringLiteral("New Location\u2026 (%1 max)").arg(Core::maxLocations),
                   .enabled = core.canAddLocation(),
                   .action = [&core] { core.addLocation(); }});
    // A built-in location offers neither renaming nor deleting, so the menu ends above while one
    // is current.
    if (!current.builtIn) {
        const QString name = QString::fromStdString(current.name);
        const Uuid id = current.id;
        all.push_back({.key = QStringLiteral("renameLocationItem"),
                       .label = QStringLiteral("Rename \u201C%1\u201D\u2026").arg(name),
                       .action = [&core, id] {
                           if (auto m = stored(core, id)) core.renameLocation(*m);
                       }});
        all.push_back({.key = QStringLiteral("deleteLocationItem"),
                       .label = QStringLiteral("Delete \u201C%1\u201D").arg(name),
                       .destructive = true,
                       .action = [&core, id] {
                           if (auto m = stored(core, id)) core.deleteLocation(*m);
                       }});
    }
    return all;
}

void LocationMenuModel::refresh() {
    items_->refresh();
    // The items are refreshed each time, but the signal goes out only when the title or symbol
    // differs from what was last announced.
    if (keep(shown_, std::pair(title(), symbol()))) emit changed();
}

} // namespace varnel::ui
