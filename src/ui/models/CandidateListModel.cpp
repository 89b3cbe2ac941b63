/*
 * Turns each new list of candidates into the row removals, insertions, moves and redraws that lead
 * to it from the rows now held, rather than resetting the model. update() changes the rows, data()
 * formats them by role, and find() leads from a row's identifier text back to its record. Rows are
 * matched by id throughout, so a candidate whose signal or name changes keeps its row.
 */
#include "ui/models/CandidateListModel.h"

#include <algorithm>

#include "ui/Symbols.h"

namespace varnel::ui {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// What a row shows changed (a new signal alone may leave it as it was).
bool shownDiffers(const Discovered& a, const Discovered& b) {
    return a.name != b.name || a.kind != b.kind || closeness(a.rssi) != closeness(b.rssi) ||
           a.paired != b.paired;
}

} // namespace

int CandidateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Discovered& c = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(c.id.text());
    case NameRole:
        return QString::fromStdString(c.name);
    case DetailRole:
        return detail(c);
    case PairingRole:
        return c.paired == false ? QStringLiteral("Not paired") : QString();
    case SymbolRole:
        return text(kindSymbol(c.kind));
    }
    return {};
}

QHash<int, QByteArray> CandidateListModel::roleNames() const {
    return {{IdRole, "candidateId"},
            {NameRole, "name"},
            {DetailRole, "detail"},
            {PairingRole, "pairing"},
            {SymbolRole, "symbol"}};
}

QString CandidateListModel::detail(const Discovered& candidate) {
    return text(title(candidate.kind)) + QStringLiteral(" \u00B7 ") +
           QString::fromStdString(closeness(candidate.rssi));
}

// With rows A, B, C and a new list C, A, D, B is removed, C moves up to row 0, A then matches at
// row 1 and D is inserted at row 2. Held, the list is first sorted to A, C, D, so nothing moves.
void CandidateListModel::update(std::vector<Discovered> now, bool held) {
    if (held) {
        // The rows' order first, then the new ones in the engine's.
        auto rank = [this](const Discovered& d) {
            // An id without a row ranks as rows_.size(), after every listed one; the stable sort
            // leaves such newcomers in the order they came.
            return std::find_if(rows_.begin(), rows_.end(),
                                [&](const Discovered& r) { return r.id == d.id; }) -
                   rows_.begin();
        };
        std::stable_sort(now.begin(), now.end(),
                         [&](const Discovered& a, const Discovered& b) { return rank(a) < rank(b); });
    }
    auto listed = [&](const Uuid& id) {
        return std::any_of(now.begin(), now.end(), [&](const Discovered& d) { return d.id == id; });
    };
    // From the last row up, so that an erase does not shift rows still to be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (listed(rows_[std::size_t(row)].id)) continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    for (std::size_t row = 0; row < now.size(); ++row) {
        const Discovered& wanted = now[row];
        if (row < rows_.size() && rows_[row].id == wanted.id) {
            const bool redraw = shownDiffers(rows_[row], wanted);
            // Stored even without a redraw, so that find() hands out the latest record.
            rows_[row] = wanted;
            if (redraw) emit dataChanged(index(int(row)), index(int(row)));
            continue;
        }
        const auto later = std::find_if(rows_.begin() + std::ptrdiff_t(row), rows_.end(),
                                        [&](const Discovered& d) { return d.id == wanted.id; });
        if (later == rows_.end()) {
            beginInsertRows({}, int(row), int(row));
            rows_.insert(rows_.begin() + std::ptrdiff_t(row), wanted);
            endInsertRows();
            continue;
        }
        // Rows before `row` already match; the one found further down comes up to here.
        const int from = int(later - rows_.begin());
        beginMoveRows({}, from, from, {}, int(row));
        // Compared before the erase, which invalidates the iterator.
        const bool redraw = shownDiffers(*later, wanted);
        rows_.erase(later);
        rows_.insert(rows_.begin() + std::ptrdiff_t(row), wanted);
        endMoveRows();
        if (redraw) emit dataChanged(index(int(row)), index(int(row)));
    }
}

// The pointer leads into rows_ and holds only until the next update(); it is null when no row has
// this id.
const Discovered* CandidateListModel::find(const QString& id) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Discovered& d) {
        return QString::fromStdString(d.id.text()) == id;
    });
    return it == rows_.end() ? nullptr : &*it;
}

} // namespace varnel::ui
