/*
 * Brings a list's row count in line with its source by adding or removing rows at the end, then
 * marks the remaining rows as changed.
 */
#include "ui/models/CountedRowsModel.h"

namespace varnel::ui {

void CountedRowsModel::followCount(int count, const std::function<bool(int)>& differs) {
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    if (!differs) {
        // An empty list has no first or last index to name, so nothing is emitted.
        if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
        return;
    }
    for (int row = 0; row < count_; ++row)
        if (differs(row)) emit dataChanged(index(row), index(row));
}

} // namespace varnel::ui
