#include "ui/models/LearnRowsModel.h"

namespace varnel::ui {

LearnRowsModel::LearnRowsModel(Source source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)), count_(int(source_().size())) {}

int LearnRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant LearnRowsModel::data(const QModelIndex& index, int role) const {
    const std::vector<LearnRow> all = rows();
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
    const int now = int(rows().size());
    if (now > count_) {
        beginInsertRows({}, count_, now - 1);
        count_ = now;
        endInsertRows();
    } else if (now < count_) {
        beginRemoveRows({}, now, count_ - 1);
        count_ = now;
        endRemoveRows();
    }
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

} // namespace varnel::ui
