import QtQuick
import Varnel

// A symbol and a caption side by side, centred: the face of a button that shows both.
Item {
    id: label
    required property string symbol
    required property string text
    required property color color
    property alias spacing: row.spacing
    // The caption's object name, to find it by.
    property alias captionName: caption.objectName

    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        SymbolText {
            anchors.verticalCenter: parent.verticalCenter
            symbol: label.symbol
            font.pixelSize: 13
            color: label.color
        }
        Text {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            text: label.text
            font.pixelSize: 13
            font.weight: Font.Medium
            color: label.color
        }
    }
}
