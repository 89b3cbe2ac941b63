#pragma once

#include <tuple>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/MenuItemsModel.h"

namespace varnel::ui {

// The footer's pop-up menu that pauses protection for a while, or resumes it.
class PauseMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(bool showIndicator READ showIndicator NOTIFY changed)
    Q_PROPERTY(varnel::ui::MenuItemsModel* items READ items CONSTANT)
  public:
    explicit PauseMenuModel(Core& core, QObject* parent = nullptr);

    QString title() const;
    QString symbol() const;
    // The drop-down indicator shows only while protection is on.
    bool showIndicator() const { return core_.settings().enabled; }
    MenuItemsModel* items() const { return items_; }

    std::vector<MenuEntry> entries() const;
    void refresh();

  signals:
    void changed();

  private:
    Core& core_;
    MenuItemsModel* items_;
    std::tuple<QString, QString, bool> shown_;
};

} // namespace varnel::ui
