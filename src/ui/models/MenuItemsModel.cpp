/*
 * Serves menu rows by asking the source for a new list at each read, and keeps only the last look
 * of each row. refresh() compares those looks with the present ones to find the rows to report,
 * and trigger() queues the chosen row's action.
 */
#include "ui/models/MenuItemsModel.h"

#include <QTimer>

namespace varnel::ui {

// The base is built first, so the source is called for its count before it is moved into source_.
// The source therefore runs inside this constructor, and whatever it reads must be ready by then.
MenuItemsModel::MenuItemsModel(Source source, QObject* parent)
    : CountedRowsModel(int(source().size()), parent), source_(std::move(source)) {
    for (const MenuEntry& entry : entries())
        shown_.push_back(look(entry));
}

QVariant MenuItemsModel::data(const QModelIndex& index, int role) const {
    const std::vector<MenuEntry> all = entries();
    if (!index.isValid() || index.row() >= int(all.size())) return {};
    const MenuEntry& entry = all[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return entry.key;
    case LabelRole:
        return entry.label;
    case SymbolRole:
        return entry.symbol;
    case AvailableRole:
        return entry.enabled && !entry.separator;
    case DestructiveRole:
        return entry.destructive;
    case SeparatorRole:
        return entry.separator;
    default:
        return {};
    }
}

QHash<int, QByteArray> MenuItemsModel::roleNames() const {
    return {{KeyRole, "key"},
            {LabelRole, "label"},
            {SymbolRole, "symbol"},
            {AvailableRole, "available"},
            {DestructiveRole, "destructive"},
            {SeparatorRole, "separator"}};
}

MenuItemsModel::Look MenuItemsModel::look(const MenuEntry& entry) {
    // The action is left out, as std::function values can't be compared; trigger() fetches it anew
    // anyway.
    return {entry.key, entry.label, entry.symbol, entry.enabled, entry.destructive, entry.separator};
}

void MenuItemsModel::refresh() {
    std::vector<Look> now;
    for (const MenuEntry& entry : entries())
        now.push_back(look(entry));
    const std::vector<Look> was = std::exchange(shown_, now);
    // Going from one row to five, row 0 is compared with its old look, while rows 1 to 4 have none
    // and count as changed.
    followCount(int(now.size()), [&](int row) {
        return std::size_t(row) >= was.size() || was[std::size_t(row)] != now[std::size_t(row)];
    });
}

void MenuItemsModel::trigger(int row) {
    // The action chosen is the one on screen now; it runs against the engine as it is then.
    std::vector<MenuEntry> all = entries();
    if (row < 0 || row >= int(all.size())) return;
    MenuEntry entry = std::move(all[std::size_t(row)]);
    if (!entry.enabled || entry.separator || !entry.action) return;
    // With this as the context, the queued action is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, std::move(entry.action));
}

} // namespace varnel::ui
