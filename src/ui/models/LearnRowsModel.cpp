/*
 * Serves the learn window's tables by asking the source for fresh rows on each read. Only the row
 * count is tracked by the base class, and `refresh` brings it in line.
 */
#include "ui/models/LearnRowsModel.h"

namespace varnel::ui {

// The base is initialised before `source_`, so the count comes from the parameter while it still
// holds the function; the move happens afterwards.
LearnRowsModel::LearnRowsModel(Source source, QObject* parent)
    : CountedRowsModel(int(source().size()), parent), source_(std::move(source)) {}

QVariant LearnRowsModel::data(const QModelIndex& index, int role) const {
    const std::vector<LearnRow> all = rows();
    // The fresh list may already be shorter than the count last announced.
    if (!index.isValid() || index.row() >= int(all.size())) return {};
    const LearnRow& row = all[std::size_t(index.row())];
    switch (role) {
    case SymbolRole:
        return row.symbol;
    case LabelRole:
        return row.label;
    case NowRole:
        return row.now;
    case WeakestRole:
        return row.weakest;
    case ResultRole:
        return row.result;
    default:
        return {};
    }
}

QHash<int, QByteArray> LearnRowsModel::roleNames() const {
    return {{SymbolRole, "symbol"},
            {LabelRole, "label"},
            {NowRole, "now"},
            {WeakestRole, "weakest"},
            {ResultRole, "result"}};
}

void LearnRowsModel::refresh() {
    followCount(int(rows().size()));
}

} // namespace varnel::ui
