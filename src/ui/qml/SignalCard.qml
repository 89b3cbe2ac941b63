pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Varnel

// One watched device: what it is doing, its signal now, and the last three minutes of it.
Rectangle {
    id: cardView
    required property SignalCardModel card
    required property int index

    objectName: "card_" + index
    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.alpha(Theme.primary, 0.05)

    // The whole card opens its context menu.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: contextMenu.open()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        // The name has the row but for the buttons (half of it at the least); what the device is doing and
        // its signal now go under it, so that a long name is not cut to a few letters beside them.
        RowLayout {
            id: header
            spacing: 4
            SymbolText {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                symbol: cardView.card.kindSymbol
                font.pixelSize: 11
                color: cardView.card.color
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "cardName_" + cardView.index
                    Layout.fillWidth: true
                    text: cardView.card.label
                    Accessible.name: text
                    // Two phones of one person differ at the end of their names: that end stays.
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "cardStatus_" + cardView.index
                        text: cardView.card.statusText
                        Accessible.name: text
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: Theme.secondary
                    }
                    Text {
                        objectName: "cardSignal_" + cardView.index
                        Layout.fillWidth: true
                        text: cardView.card.signalText
                        Accessible.name: text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.primary
                    }
                }
            }
            CardIconButton {
                id: pause
                objectName: "cardPause_" + cardView.index
                symbol: cardView.card.pauseSymbol
                help: cardView.card.pauseHelp
                name: cardView.card.pauseName
                onClicked: cardView.card.togglePause()
            }
            CardIconButton {
                id: editButton
                objectName: "cardEdit_" + cardView.index
                symbol: cardView.card.editSymbol
                help: cardView.card.editHelp
                name: cardView.card.editName
                symbolSize: 10
                highlightsOnHover: false
                menuOpen: editMenu.active
                onClicked: editMenu.open()
            }
        }

        SignalChart {
            objectName: "cardChart_" + cardView.index
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            card: cardView.card
            // The card over the panel over the window.
            backdrop: Qt.tint(Qt.tint(cardView.Window.window ? cardView.Window.window.color : "white",
                                      Theme.material), cardView.color)
        }
    }

    LazyMenu {
        id: editMenu
        sourceComponent: ModelMenu {
            parent: editButton
            room: editButton.mapToItem(null, editButton.width, 0).x - 14
            x: editButton.width - width
            y: editButton.height + 2
            entries: cardView.card.editMenu
            nameSuffix: "_" + cardView.index
        }
    }
    LazyMenu {
        id: contextMenu
        atPointer: true
        sourceComponent: ModelMenu {
            entries: cardView.card.contextMenu
            nameSuffix: "_context_" + cardView.index
        }
    }
}
