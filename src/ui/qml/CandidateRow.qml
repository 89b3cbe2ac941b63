import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// One nearby device that can be added: its kind's symbol, its name, its kind and how close it is, and an
// "Add" button. Every row but the first has a divider above it, in line with the text.
ColumnLayout {
    id: row
    required property int index
    required property string candidateId
    required property string name
    required property string detail
    required property string pairing
    required property string symbol
    required property string addText
    signal addClicked(string id)

    spacing: 0

    Rectangle {
        visible: row.index > 0
        Layout.fillWidth: true
        Layout.leftMargin: 38
        implicitHeight: 1
        color: Theme.alpha(Theme.primary, 0.1)
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 10

        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: Theme.alpha(Theme.accent, 0.15)
            SymbolText {
                anchors.centerIn: parent
                symbol: row.symbol
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.accentText
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "candidateName_" + row.index
                Layout.fillWidth: true
                text: row.name
                Accessible.name: text
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.primary
            }
            // The kind and how close, cut when the row is short; "Not paired" after it, never cut: it is why
            // the device would be lost once watched.
            Item {
                Layout.fillWidth: true
                implicitHeight: detail.implicitHeight
                Text {
                    id: detail
                    objectName: "candidateDetail_" + row.index
                    width: Math.min(implicitWidth, parent.width - (pairing.visible ? pairing.implicitWidth : 0))
                    text: row.detail
                    Accessible.name: text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: Theme.secondary
                }
                Text {
                    id: pairing
                    objectName: "candidatePairing_" + row.index
                    x: detail.width
                    visible: row.pairing !== ""
                    text: "\u00A0\u00B7 " + row.pairing
                    Accessible.name: row.pairing
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: Theme.secondary
                }
            }
        }

        Button {
            id: add
            objectName: "candidateAdd_" + row.index
            leftPadding: 9
            rightPadding: 9
            topPadding: 2
            bottomPadding: 3
            Accessible.name: row.addText + " " + row.name
            FocusRing {
                control: add
                controlRadius: 5
            }
            background: Rectangle {
                radius: 5
                color: add.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
            }
            contentItem: Text {
                text: row.addText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: row.addClicked(row.candidateId)
        }
    }
}
