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
    readonly property real naturalWidth: separator ? 0 : leftPadding + implicitContentWidth + rightPadding

    objectName: key + nameSuffix
    text: label
    enabled: available
    implicitHeight: separator ? 9 : 24
    leftPadding: 8
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    contentItem: ModelMenuItemContent {
        symbol: item.symbol
        label: item.label
        separator: item.separator
        color: !item.enabled ? Theme.tertiary
             : item.highlighted ? "white"
             : item.destructive ? Theme.red : Theme.primary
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
