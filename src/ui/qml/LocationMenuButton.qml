pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// The current location on a capsule; a click opens the menu of all locations.
Button {
    id: control
    required property LocationMenuModel location

    objectName: "locationMenu"
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true
    ToolTip.visible: hovered && !menu.active
    ToolTip.text: location.help
    ToolTip.delay: 600
    Accessible.name: location.heading + ": " + location.title
    Accessible.description: location.help

    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(Theme.accent, 0.15)
    }
    FocusRing {
        control: control
        controlRadius: control.height / 2
    }
    // A long name gives up its middle, so its start and end still tell it from the others.
    contentItem: RowLayout {
        spacing: 5
        SymbolText {
            symbol: control.location.symbol
            font.pixelSize: 13
            color: Theme.accentText
        }
        Text {
            objectName: "locationTitle"
            Layout.fillWidth: true
            text: control.location.title
            elide: Text.ElideMiddle
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.accentText
        }
        SymbolText {
            symbol: "chevron.down"
            font.pixelSize: 12
            color: Theme.accentText
        }
    }
    onClicked: menu.open()

    LazyMenu {
        id: menu
        sourceComponent: ModelMenu {
            parent: control
            // Opens leftwards from the button's right edge, as far as the column's left edge.
            room: control.mapToItem(null, control.width, 0).x - 14
            x: control.width - width
            y: control.height + 2
            entries: control.location.items
        }
    }
}
