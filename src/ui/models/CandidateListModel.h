#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"

namespace varnel::ui {

// The nearby devices the add-device section offers, in the engine's order (strongest first). A device
// keeps its row while it stays listed, also when it moves, so a row is not rebuilt under the pointer.
// While the rows are held (the pointer is over the list) they keep their order and new ones come last:
// a row never moves under the pointer about to click its "Add".
class CandidateListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
  public:
    // The detail is the kind and how close; the pairing says "Not paired" where the computer has not
    // paired with it (shown whole: it is why such a device would be lost).
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DetailRole, PairingRole, SymbolRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the candidates now listed, moving, adding and removing rows to match; held, in the rows'
    // present order.
    void update(std::vector<Discovered> now, bool held);
    // The listed candidate with this identifier's text, if any.
    const Discovered* find(const QString& id) const;

    // The second line of a row: the kind, then how close the device is ("iPhone · Nearby").
    static QString detail(const Discovered& candidate);

  private:
    std::vector<Discovered> rows_;
};

} // namespace varnel::ui
