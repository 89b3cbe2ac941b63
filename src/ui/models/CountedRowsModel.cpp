/*
 * Turns a new row count into inserts or removals at the list's end, then marks the rows that
 * remain as changed.
 */
#include "ui/models/CountedRowsModel.h"

namespace varnel::ui {

void CountedRowsModel::followCount(int count) {
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

} // namespace varnel::ui
