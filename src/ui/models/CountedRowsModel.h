#pragma once

#include <functional>

#include <QAbstractListModel>

namespace varnel::ui {

// A list whose rows are worked out afresh each time they are read: it keeps only their number. Rows are
// inserted or removed only when that number changes, so a view keeps its items (an open menu stays open)
// while the engine publishes; on each refresh the rows kept are marked changed, all of them or those the
// caller says differ.
class CountedRowsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }

  protected:
    CountedRowsModel(int count, QObject* parent) : QAbstractListModel(parent), count_(count) {}
    // Rows in or out when their number is no longer `count`, then the data of every row kept for which
    // `differs` holds (all without it) changed.
    void followCount(int count, const std::function<bool(int)>& differs = nullptr);

  private:
    int count_;
};

} // namespace varnel::ui
