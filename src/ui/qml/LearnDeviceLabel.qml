import QtQuick
import QtQuick.Layouts
import Varnel

// A device in the learn window's tables: its kind's symbol and its name.
RowLayout {
    id: device
    required property string symbol
    required property string label

    spacing: 5

    SymbolText {
        symbol: device.symbol
        font.pixelSize: 13
        color: Theme.primary
    }
    Text {
        objectName: "learnDeviceName"
        Layout.fillWidth: true
        text: device.label
        Accessible.name: text
        // Two phones of one person differ at the end of their names: that end stays, as on the panel's cards.
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 13
        color: Theme.primary
    }
}
