pragma ComponentBehavior: Bound

import QtQml.Models
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Varnel

// A pop-up menu whose rows come from a MenuItemsModel; choosing a row runs it there.
Menu {
    id: menu
    required property MenuItemsModel entries
    property string nameSuffix
    // The most it may take: the panel's column, less what lies between its edge and where the menu opens.
    property real room: Window.window ? Window.window.width - 28 : 292
    // Wide enough for its longest row, up to the room there is.
    readonly property real widest: {
        let w = 0;
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i);
            if (row && row.naturalWidth) w = Math.max(w, row.naturalWidth);
        }
        return w;
    }

    width: Math.min(room, Math.max(230, widest + leftPadding + rightPadding))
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
