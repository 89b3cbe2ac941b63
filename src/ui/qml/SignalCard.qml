import QtQuick
import QtQuick.Controls.Basic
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

        RowLayout {
            spacing: 4
            SymbolText {
                symbol: cardView.card.kindSymbol
                font.pixelSize: 11
                color: cardView.card.color
            }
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
            Text {
                text: cardView.card.statusText
                Accessible.name: text
                font.pixelSize: 11
                color: Theme.secondary
            }
            Text {
                text: cardView.card.signalText
                Accessible.name: text
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.primary
            }
            CardIconButton {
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
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            card: cardView.card
        }
    }

    LazyMenu {
        id: editMenu
        sourceComponent: ModelMenu {
            parent: editButton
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
