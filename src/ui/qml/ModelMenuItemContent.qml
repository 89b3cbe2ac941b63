import QtQuick
import Varnel

// A ModelMenuItem's face: its symbol (or room for one) and label, or a separator line. Its implicit width
// shows the whole label.
Item {
    id: content
    required property string symbol
    required property string label
    required property color color
    required property bool separator

    implicitWidth: separator ? 0 : 22 + caption.implicitWidth

    Rectangle {
        visible: content.separator
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: Theme.alpha(Theme.primary, 0.12)
    }
    Row {
        visible: !content.separator
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 6
        SymbolText {
            width: 16
            symbol: content.symbol
            visible: content.symbol !== ""
            font.pixelSize: 13
            color: content.color
        }
        Item {
            width: 16
            height: 1
            visible: content.symbol === ""
        }
        Text {
            id: caption
            width: parent.width - 22
            text: content.label
            elide: Text.ElideMiddle
            font.pixelSize: 13
            color: content.color
        }
    }
}
