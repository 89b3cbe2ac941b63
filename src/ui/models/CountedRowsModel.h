#pragma once

#include <QAbstractListModel>

namespace varnel::ui {

// A list whose rows are worked out afresh each time they are read: it keeps only their number. Rows are
// inserted or removed only when that number changes, so a view keeps its items (an open menu stays open)
// while the engine publishes; every row is marked changed on each refresh.
class CountedRowsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }

  protected:
    CountedRowsModel(int count, QObject* parent) : QAbstractListModel(parent), count_(count) {}
    // Rows in or out when their number is no longer `count`, then every row's data changed.
    void followCount(int count);

  private:
    int count_;
};

} // namespace varnel::ui
