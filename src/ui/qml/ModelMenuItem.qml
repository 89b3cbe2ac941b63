import QtQuick
import QtQuick.Controls.Basic
import Varnel

// One row of a ModelMenu: an item with an optional symbol, or a separator line.
MenuItem {
    id: item
    required property int index
    required property string key
    required property string label
    required property string symbol
    required property bool available
    required property bool destructive
    required property bool separator
    // Appended to the row's key for its object name, to tell the menus of several cards apart.
    property string nameSuffix
    // The width that shows the whole label.
    readonly property real naturalWidth: separator ? 0 : leftPadding + 22 + caption.implicitWidth + rightPadding

    objectName: key + nameSuffix
    text: label
    enabled: available
    implicitHeight: separator ? 9 : 24
    leftPadding: 8
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    contentItem: Item {
        Rectangle {
            visible: item.separator
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.alpha(Theme.primary, 0.12)
        }
        Row {
            visible: !item.separator
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 6
            SymbolText {
                width: 16
                symbol: item.symbol
                visible: item.symbol !== ""
                font.pixelSize: 13
                color: caption.color
            }
            Item {
                width: 16
                height: 1
                visible: item.symbol === ""
            }
            Text {
                id: caption
                width: parent.width - 22
                text: item.label
                elide: Text.ElideMiddle
                font.pixelSize: 13
                color: !item.enabled ? Theme.tertiary
                     : item.highlighted ? "white"
                     : item.destructive ? Theme.red : Theme.primary
            }
        }
    }
    background: Rectangle {
        radius: 4
        color: item.highlighted && item.enabled && !item.separator ? Theme.accent : "transparent"
    }
    // Inside the menu's padding, beside the highlight.
    FocusRing {
        control: item
        controlRadius: 4
    }
}
