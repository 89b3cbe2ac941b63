import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A pop-up menu whose rows come from a MenuItemsModel; choosing a row runs it there.
Menu {
    id: menu
    required property MenuItemsModel entries
    property string nameSuffix

    width: 230
    padding: 4
    background: Rectangle {
        implicitWidth: 230
        radius: 6
        color: Theme.window
        border.color: Theme.alpha(Theme.primary, 0.15)
        border.width: 1
    }

    Instantiator {
        model: menu.entries
        delegate: ModelMenuItem {
            nameSuffix: menu.nameSuffix
            onTriggered: menu.entries.trigger(index)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
