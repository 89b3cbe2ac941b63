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
        Layout.fillWidth: true
        text: device.label
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Theme.primary
    }
}
