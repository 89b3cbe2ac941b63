import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// During the walk: the time left on a ring, and each device's signal now and at its weakest.
ColumnLayout {
    id: screen
    objectName: "learnRecording"
    required property LearnModel model

    spacing: 18

    LearnRing {
        objectName: "learnRing"
        Layout.alignment: Qt.AlignHCenter
        progress: screen.model.progress

        Column {
            anchors.centerIn: parent
            spacing: 2
            Text {
                objectName: "learnCountdown"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.countdown
                Accessible.name: text
                font.pixelSize: 30
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            SymbolText {
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: screen.model.walkSymbol
                font.pixelSize: 14
                color: Theme.secondaryText
            }
        }
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: screen.model.walkingText
        Accessible.name: text
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Theme.primary
    }

    LearnDeviceBox {
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Item {
                Layout.fillWidth: true
            }
            Repeater {
                model: [screen.model.nowHeader, screen.model.weakestHeader]
                Text {
                    required property string modelData
                    Layout.preferredWidth: 70
                    horizontalAlignment: Text.AlignRight
                    text: modelData
                    Accessible.name: text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
            }
        }
        Repeater {
            model: screen.model.rows
            RowLayout {
                id: row
                required property int index
                required property string symbol
                required property string label
                required property string now
                required property string weakest

                objectName: "learnRow_" + index
                Layout.fillWidth: true
                spacing: 0

                LearnDeviceLabel {
                    Layout.fillWidth: true
                    symbol: row.symbol
                    label: row.label
                }
                Text {
                    objectName: "learnNow_" + row.index
                    Layout.preferredWidth: 70
                    horizontalAlignment: Text.AlignRight
                    text: row.now
                    Accessible.name: text
                    font.pixelSize: 13
                    color: Theme.primary
                }
                Text {
                    objectName: "learnWeakest_" + row.index
                    Layout.preferredWidth: 70
                    horizontalAlignment: Text.AlignRight
                    text: row.weakest
                    Accessible.name: text
                    font.pixelSize: 13
                    color: Theme.secondaryText
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        LearnButton {
            objectName: "learnCancel"
            text: screen.model.cancelText
            onClicked: screen.model.cancel()
        }
        Item {
            Layout.fillWidth: true
        }
        // A disabled button takes no hover: the help shows from the place it stands in.
        Item {
            implicitWidth: finish.implicitWidth
            implicitHeight: finish.implicitHeight
            ToolTip.visible: finishHover.hovered
            ToolTip.text: screen.model.finishHelp
            ToolTip.delay: 600

            HoverHandler {
                id: finishHover
            }
            LearnButton {
                id: finish
                objectName: "learnFinish"
                anchors.fill: parent
                text: screen.model.finishText
                enabled: screen.model.canFinish
                onClicked: screen.model.finishNow()
            }
        }
    }
}
