import QtQuick
import QtQuick.Shapes
import Varnel

// The add-device section until its own view is given: a dashed "Add Device" card.
Item {
    id: card
    required property PanelModel panel

    implicitHeight: label.implicitHeight + 18

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: Theme.alpha(Theme.primary, 0.15)
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            fillColor: "transparent"
            // A rounded rectangle of radius 10, drawn half a point inside the card.
            startX: 10.5
            startY: 0.5
            PathLine { x: card.width - 10.5; y: 0.5 }
            PathArc { x: card.width - 0.5; y: 10.5; radiusX: 10; radiusY: 10 }
            PathLine { x: card.width - 0.5; y: card.height - 10.5 }
            PathArc { x: card.width - 10.5; y: card.height - 0.5; radiusX: 10; radiusY: 10 }
            PathLine { x: 10.5; y: card.height - 0.5 }
            PathArc { x: 0.5; y: card.height - 10.5; radiusX: 10; radiusY: 10 }
            PathLine { x: 0.5; y: 10.5 }
            PathArc { x: 10.5; y: 0.5; radiusX: 10; radiusY: 10 }
        }
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 6
        SymbolText {
            anchors.verticalCenter: parent.verticalCenter
            symbol: card.panel.addDeviceSymbol
            font.pixelSize: 13
            color: Theme.secondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: card.panel.addDeviceText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.secondary
        }
    }
}
