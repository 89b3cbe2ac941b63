#pragma once

#include <functional>
#include <vector>

#include "ui/models/CountedRowsModel.h"
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varnel::ui {

// One active device in the learn window's tables.
struct LearnRow {
    QString symbol; // the device kind's symbol
    QString label;
    QString now;     // its current signal: "-61 dBm", or an en dash
    QString weakest; // the weakest value the walk recorded for it, in the same form
    QString result;  // after the walk: "down to -74 dBm" or "not heard"
    bool operator==(const LearnRow&) const = default;
};

// The rows of a table of the learn window, worked out from the engine each time they are read. Rows are
// only inserted or removed when their number changes.
class LearnRowsModel : public varnel::ui::CountedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the learn window's model")
  public:
    enum Role { SymbolRole = Qt::UserRole + 1, LabelRole, NowRole, WeakestRole, ResultRole };

    using Source = std::function<std::vector<LearnRow>()>;
    explicit LearnRowsModel(Source source, QObject* parent = nullptr);

    std::vector<LearnRow> rows() const { return source_(); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows the engine: rows in or out when their number changed, every row's data changed.
    void refresh();

  private:
    Source source_;
};

} // namespace varnel::ui
