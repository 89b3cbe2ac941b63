import QtQuick
import QtQuick.Layouts
import Varnel

// Before the walk: what to do, and a button to start.
ColumnLayout {
    id: screen
    objectName: "learnIntro"
    required property LearnModel model

    spacing: 18

    SymbolText {
        Layout.alignment: Qt.AlignHCenter
        symbol: screen.model.introSymbol
        font.pixelSize: 40
        color: Theme.accentText
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 4
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: screen.model.title
            Accessible.name: text
            font.pixelSize: 20
            font.bold: true
            color: Theme.primary
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            SymbolText {
                anchors.verticalCenter: parent.verticalCenter
                symbol: screen.model.locationSymbol
                font.pixelSize: 13
                color: Theme.secondaryText
            }
            Text {
                objectName: "learnLocation"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.model.locationText
                Accessible.name: text
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: screen.model.steps
            // The badge's number stands on the first line's baseline.
            Item {
                id: step
                required property var modelData
                readonly property real badgeBaseline: (badge.height - number.height) / 2 + number.baselineOffset
                readonly property real shift: stepText.baselineOffset - badgeBaseline

                Layout.fillWidth: true
                implicitHeight: Math.max(badge.y + badge.height, stepText.y + stepText.implicitHeight)

                Rectangle {
                    id: badge
                    y: Math.max(0, step.shift)
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.alpha(Theme.accent, 0.15)
                    Text {
                        id: number
                        anchors.centerIn: parent
                        text: step.modelData.badge
                        Accessible.name: text
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.accentText
                    }
                }
                Text {
                    id: stepText
                    x: badge.width + 10
                    y: Math.max(0, -step.shift)
                    width: step.width - x
                    text: step.modelData.text
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.primary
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
        LearnButton {
            objectName: "learnStart"
            isDefault: true
            text: screen.model.startText
            enabled: screen.model.canStart
            onClicked: screen.model.start()
        }
    }
}
