#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/SignalCardModel.h"

namespace varnel::ui {

// One card per watched device, in stored order. Rows come and go with the devices; a device's card model
// stays the same object while the device is watched.
class SignalCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
  public:
    enum Role { CardRole = Qt::UserRole + 1 };
    // Samples drawn per card: three minutes at one a tick.
    static constexpr int window = 180;

    explicit SignalCardListModel(Core& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    SignalCardModel* card(int row) const { return cards_.at(std::size_t(row)); }

    // Follows the engine's devices, then refreshes every card: each tells its view only what changed.
    void refresh();

  private:
    std::vector<Uuid> watched() const;
    void removeGone(const std::vector<Uuid>& now);
    void insertNew(const std::vector<Uuid>& now);

    Core& core_;
    std::vector<SignalCardModel*> cards_;
};

} // namespace varnel::ui
