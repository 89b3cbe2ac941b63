/*
 * Keeps a list of card objects in step with the engine's watched devices and reports each change
 * of rows to the view. A refresh first removes cards whose device has gone, then inserts cards for
 * new devices, and rebuilds the list only if the order still differs. Existing cards are reused
 * throughout, so the view keeps its objects, and at the end every card is told to redraw.
 */
#include "ui/models/SignalCardListModel.h"

#include <algorithm>

namespace varnel::ui {

SignalCardListModel::SignalCardListModel(Core& core, QObject* parent)
    : QAbstractListModel(parent), core_(core) {
    for (const Uuid& id : watched())
        cards_.push_back(new SignalCardModel(core_, id, window, this));
}

int SignalCardListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows, as Qt expects of a list model.
    return parent.isValid() ? 0 : int(cards_.size());
}

QVariant SignalCardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != CardRole) return {};
    return QVariant::fromValue(static_cast<QObject*>(cards_[std::size_t(index.row())]));
}

QHash<int, QByteArray> SignalCardListModel::roleNames() const {
    return {{CardRole, "card"}};
}

std::vector<Uuid> SignalCardListModel::watched() const {
    std::vector<Uuid> ids;
    for (const auto& d : core_.settings().devices)
        ids.push_back(d.id);
    return ids;
}

void SignalCardListModel::removeGone(const std::vector<Uuid>& now) {
    // Runs from the last row to the first, so that erasing a row does not shift the ones still to
    // be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        SignalCardModel* card = cards_[std::size_t(row)];
        if (std::find(now.begin(), now.end(), card->device()) != now.end()) continue;
        beginRemoveRows({}, row, row);
        cards_.erase(cards_.begin() + row);
        endRemoveRows();
        // The view may still hold it until it has taken the row away.
        card->deleteLater();
    }
}

// Expects removeGone to have run first, so that the cards left all belong to watched devices. With
// A and C shown and A, B, C watched, row 0 matches, B is inserted at row 1, and C then matches at
// row 2.
void SignalCardListModel::insertNew(const std::vector<Uuid>& now) {
    for (std::size_t row = 0; row < now.size(); ++row) {
        if (row < cards_.size() && cards_[row]->device() == now[row]) continue;
        const bool known = std::any_of(cards_.begin(), cards_.end(),
                                       [&](const SignalCardModel* c) { return c->device() == now[row]; });
        // A device that has a card elsewhere was moved, not added; refresh deals with the order.
        if (known) continue;
        beginInsertRows({}, int(row), int(row));
        cards_.insert(cards_.begin() + std::ptrdiff_t(row),
                      new SignalCardModel(core_, now[row], window, this));
        endInsertRows();
    }
}

void SignalCardListModel::refresh() {
    const std::vector<Uuid> now = watched();
    removeGone(now);
    insertNew(now);
    // Devices in another order than shown, or listed twice (neither is something the panel does): start over.
    const bool inOrder =
        std::equal(cards_.begin(), cards_.end(), now.begin(), now.end(),
                   [](const SignalCardModel* c, const Uuid& id) { return c->device() == id; });
    if (!inOrder) {
        beginResetModel();
        // Old cards wait in the pool and are taken out as their device comes up. If A, B, C
        // becomes C, A, B, all three objects are reused and the pool ends empty.
        std::vector<SignalCardModel*> pool = std::move(cards_);
        cards_.clear();
        for (const Uuid& id : now) {
            auto it = std::find_if(pool.begin(), pool.end(),
                                   [&](const SignalCardModel* c) { return c->device() == id; });
            if (it == pool.end()) {
                cards_.push_back(new SignalCardModel(core_, id, window, this));
                continue;
            }
            cards_.push_back(*it);
            pool.erase(it);
        }
        endResetModel();
        // Cards left over are released only after the reset has ended, when the list no longer
        // offers them to the view.
        for (SignalCardModel* card : pool)
            card->deleteLater();
    }
    for (SignalCardModel* card : cards_)
        card->refresh();
}

} // namespace varnel::ui
