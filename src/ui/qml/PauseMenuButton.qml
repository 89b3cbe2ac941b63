pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Varnel

// "Pause" or "Resume" in the footer; a click opens the menu of pauses, or of resuming.
Button {
    id: control
    required property PauseMenuModel pause

    objectName: "pauseMenu"
    padding: 2
    hoverEnabled: true

    Accessible.name: pause.title
    background: Item {}
    FocusRing {
        control: control
        controlRadius: 4
    }
    contentItem: Row {
        spacing: 4
        SymbolText {
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.pause.symbol
            font.pixelSize: 12
            color: Theme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.pause.title
            font.pixelSize: 12
            color: Theme.primary
        }
        SymbolText {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.pause.showIndicator
            symbol: "chevron.down"
            font.pixelSize: 12
            color: Theme.secondary
        }
    }
    onClicked: menu.open()

    LazyMenu {
        id: menu
        // The footer is the panel's last row: the menu opens above it.
        sourceComponent: ModelMenu {
            parent: control
            room: Window.window ? Window.window.width - 14 - control.mapToItem(null, 0, 0).x : 292
            y: -height - 2
            entries: control.pause.items
        }
    }
}
