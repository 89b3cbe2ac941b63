pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Varnel

// The add-device section: closed, a dashed card that opens it; open, the nearby devices, each with an
// "Add" button, and a note on which devices can be watched.
Item {
    id: section
    required property AddDeviceModel addDevice

    implicitHeight: addDevice.open ? picker.implicitHeight : addCard.implicitHeight

    // Opening and closing fade the new face in.
    NumberAnimation {
        id: fadeIn
        target: section
        property: "opacity"
        from: 0
        to: 1
        duration: 150
        easing.type: Easing.OutQuad
    }
    Connections {
        target: section.addDevice
        function onOpenChanged() {
            fadeIn.restart();
        }
    }

    Button {
        id: addCard
        objectName: "addDeviceOpen"
        visible: !section.addDevice.open
        width: section.width
        topPadding: 9
        bottomPadding: 9
        background: Shape {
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
                PathLine { x: addCard.width - 10.5; y: 0.5 }
                PathArc { x: addCard.width - 0.5; y: 10.5; radiusX: 10; radiusY: 10 }
                PathLine { x: addCard.width - 0.5; y: addCard.height - 10.5 }
                PathArc { x: addCard.width - 10.5; y: addCard.height - 0.5; radiusX: 10; radiusY: 10 }
                PathLine { x: 10.5; y: addCard.height - 0.5 }
                PathArc { x: 0.5; y: addCard.height - 10.5; radiusX: 10; radiusY: 10 }
                PathLine { x: 0.5; y: 10.5 }
                PathArc { x: 10.5; y: 0.5; radiusX: 10; radiusY: 10 }
            }
        }
        contentItem: SymbolCaption {
            spacing: 6
            symbol: section.addDevice.addSymbol
            text: section.addDevice.title
            color: Theme.secondary
        }
        Accessible.name: section.addDevice.title
        FocusRing {
            control: addCard
            controlRadius: 10
        }
        onClicked: section.addDevice.open = true
    }

    Rectangle {
        id: picker
        visible: section.addDevice.open
        width: section.width
        implicitHeight: pickerColumn.implicitHeight + 24
        radius: 10
        color: Theme.alpha(Theme.primary, 0.05)

        // Rows must not move under a pointer about to click "Add".
        HoverHandler {
            id: listHover
        }
        Binding {
            target: section.addDevice
            property: "held"
            value: listHover.hovered && picker.visible
        }

        ColumnLayout {
            id: pickerColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                Text {
                    Layout.fillWidth: true
                    text: section.addDevice.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                Button {
                    id: closeButton
                    objectName: "addDeviceClose"
                    padding: 0
                    Accessible.name: section.addDevice.closeText
                    background: Item {}
                    FocusRing {
                        control: closeButton
                        controlRadius: height / 2
                    }
                    contentItem: SymbolText {
                        symbol: section.addDevice.closeSymbol
                        font.pixelSize: 14
                        color: Theme.secondary
                    }
                    onClicked: section.addDevice.open = false
                }
            }

            Item {
                objectName: "addDeviceSearching"
                visible: section.addDevice.searching
                Layout.fillWidth: true
                implicitHeight: searchingRow.implicitHeight + 16
                Row {
                    id: searchingRow
                    anchors.centerIn: parent
                    spacing: 7
                    MiniSpinner {
                        anchors.verticalCenter: parent.verticalCenter
                        running: visible
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.addDevice.searchingText
                    Accessible.name: text
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.secondary
                    }
                }
            }

            Repeater {
                model: section.addDevice.candidates
                delegate: CandidateRow {
                    Layout.fillWidth: true
                    addText: section.addDevice.addText
                    onAddClicked: id => section.addDevice.add(id)
                }
            }

            Text {
                objectName: "addDeviceNote"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: section.addDevice.note
                Accessible.name: text
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.secondary
            }
        }
    }
}
