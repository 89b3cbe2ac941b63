import QtQuick
import QtQuick.Layouts
import Varnel

// The panel's first row: the protection state, and the low power and protection switches.
RowLayout {
    id: row
    required property PanelModel panel
    readonly property HeaderModel header: panel.header

    spacing: 10

    Rectangle {
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: Theme.alpha(row.header.statusColor, 0.15)
        SymbolText {
            anchors.centerIn: parent
            symbol: row.header.symbol
            color: row.header.symbolColor
            font.pixelSize: 13
            font.weight: Font.Medium
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        Text {
            Layout.fillWidth: true
            objectName: "statusTitle"
            Accessible.name: text
            text: row.header.title
            // Shrinks to fit before it gives up its end.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 13
            elide: Text.ElideRight
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            SymbolText {
                visible: row.header.lowPower
                symbol: row.header.lowPowerSymbol
                font.pixelSize: 12
                color: Theme.secondary
            }
            Text {
                objectName: "statusDetail"
                Accessible.name: text
                Layout.fillWidth: true
                text: row.header.detail
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.secondary
            }
        }
    }

    Row {
        spacing: 6
        CircleButton {
            objectName: "lowPowerButton"
            symbol: row.panel.lowPowerButton.symbol
            help: row.panel.lowPowerButton.help
            name: row.panel.lowPowerButton.name
            on: row.panel.lowPowerButton.active
            symbolColor: row.panel.lowPowerButton.symbolColor
            fillColor: row.panel.lowPowerButton.fillColor
            symbolSize: 11
            onClicked: row.panel.lowPowerButton.toggle()
        }
        CircleButton {
            objectName: "powerButton"
            symbol: row.panel.powerButton.symbol
            help: row.panel.powerButton.help
            name: row.panel.powerButton.name
            on: row.panel.powerButton.on
            symbolColor: row.panel.powerButton.symbolColor
            fillColor: row.panel.powerButton.fillColor
            symbolSize: 12
            onClicked: row.panel.powerButton.toggle()
        }
    }
}
