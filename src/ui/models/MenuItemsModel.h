#pragma once

#include <functional>
#include <tuple>
#include <vector>

#include "ui/models/CountedRowsModel.h"
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varnel::ui {

// One row of a pop-up menu: an item or a separator.
struct MenuEntry {
    QString key; // stable name of the row, for finding it in tests
    QString label;
    QString symbol; // a symbol name, or empty for none
    bool enabled = true;
    bool destructive = false;
    bool separator = false;
    std::function<void()> action;
};

// The rows of a pop-up menu, worked out from the engine each time they are read. Rows are only inserted
// or removed when their number changes, so a menu that is open while the engine publishes keeps its items.
class MenuItemsModel : public varnel::ui::CountedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Menus belong to their view models")
  public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        SymbolRole,
        AvailableRole,
        DestructiveRole,
        SeparatorRole
    };

    using Source = std::function<std::vector<MenuEntry>()>;
    explicit MenuItemsModel(Source source, QObject* parent = nullptr);

    std::vector<MenuEntry> entries() const { return source_(); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows the engine: rows in or out when their number changed, and the rows that read otherwise than
    // before changed.
    void refresh();
    // Runs the row's action once the event loop is back: the action may open a prompt with its own event
    // loop, or change this very menu, which must not happen inside the handler of the item chosen.
    Q_INVOKABLE void trigger(int row);

  private:
    // What a row shows.
    using Look = std::tuple<QString, QString, QString, bool, bool, bool>;
    static Look look(const MenuEntry& entry);

    Source source_;
    std::vector<Look> shown_;
};

} // namespace varnel::ui
