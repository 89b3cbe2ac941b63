import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// After the walk: how far down each device was heard, the range to use (the suggestion, or another picked)
// beside the current one, and what it costs.
ColumnLayout {
    id: screen
    objectName: "learnResult"
    required property LearnModel model

    spacing: 16

    component EstimateText: Text {
        visible: text !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: Theme.secondaryText
    }

    SymbolText {
        Layout.alignment: Qt.AlignHCenter
        // A range that may not lock is no success to tick off.
        readonly property bool warned: screen.model.estimate.warning !== ""
        objectName: "learnResultSymbol"
        symbol: warned ? screen.model.notHeardSymbol : screen.model.resultSymbol
        font.pixelSize: 40
        color: warned ? Theme.orange : Theme.green
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: screen.model.resultTitle
        Accessible.name: text
        font.pixelSize: 20
        font.bold: true
        color: Theme.primary
    }

    LearnDeviceBox {
        Repeater {
            model: screen.model.rows
            RowLayout {
                id: row
                required property int index
                required property string symbol
                required property string label
                required property string result

                Layout.fillWidth: true
                spacing: 8

                LearnDeviceLabel {
                    Layout.fillWidth: true
                    symbol: row.symbol
                    label: row.label
                }
                Text {
                    objectName: "learnFloor_" + row.index
                    text: row.result
                    Accessible.name: text
                    font.pixelSize: 13
                    color: Theme.secondaryText
                }
            }
        }
    }

    // Current and suggested, 24 points apart, their first lines on one baseline.
    Item {
        id: comparison
        readonly property real firstBaseline: Math.max(current.baselineOffset, arrow.baselineOffset,
                                                  suggested.baselineOffset)

        Layout.alignment: Qt.AlignHCenter
        implicitWidth: suggestedColumn.x + suggestedColumn.width
        implicitHeight: Math.max(currentColumn.y + currentColumn.height, arrow.y + arrow.height,
                                 suggestedColumn.y + suggestedColumn.height)

        Column {
            id: currentColumn
            y: comparison.firstBaseline - current.baselineOffset
            spacing: 2
            Text {
                id: current
                objectName: "learnCurrent"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.currentText
                Accessible.name: text
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.currentCaption
                Accessible.name: text
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        SymbolText {
            id: arrow
            x: currentColumn.width + 24
            y: comparison.firstBaseline - baselineOffset
            symbol: screen.model.arrowSymbol
            font.pixelSize: 15
            color: Theme.secondaryText
        }
        Column {
            id: suggestedColumn
            x: arrow.x + arrow.width + 24
            y: comparison.firstBaseline - suggested.baselineOffset
            spacing: 2
            Text {
                id: suggested
                objectName: "learnSuggested"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.suggestedText
                Accessible.name: text
                font.pixelSize: 22
                font.bold: true
                color: Theme.accentText
            }
            Text {
                objectName: "learnSuggestedCaption"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.suggestedCaption
                Accessible.name: text
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
    }

    // The range can be changed here; what the one shown large costs is worked out from the walk. The words
    // keep the height of their longest case (four lines of warning, two of staying, one of leaving) from the
    // start, so that the window does not change its size, and move its buttons, as estimates come. The
    // figures' source is in the tooltip.
    ColumnLayout {
        visible: screen.model.estimate.shown
        Layout.fillWidth: true
        spacing: 6

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                text: screen.model.pick.heading
                Accessible.name: text
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            ValueStepper {
                stepper: screen.model.pick
                name: "learnPick"
            }
        }
        Item {
            id: estimateArea
            objectName: "learnEstimateArea"
            readonly property int lines: 4 + 2 + 1

            Layout.fillWidth: true
            implicitHeight: lines * Math.ceil(estimateMetrics.lineSpacing) + 2 * estimateColumn.spacing
            ToolTip.visible: estimateHover.hovered && screen.model.estimate.detail !== ""
            ToolTip.text: screen.model.estimate.detail
            ToolTip.delay: 600

            HoverHandler {
                id: estimateHover
            }
            FontMetrics {
                id: estimateMetrics
                font.pixelSize: 12
            }
            // Centred in the room kept for the longest case, so a short estimate leaves no hole above the
            // buttons.
            Column {
                id: estimateColumn
                width: parent.width
                y: Math.max(0, Math.round((parent.height - height) / 2))
                spacing: 4

                EstimateText {
                    objectName: "learnWarning"
                    text: screen.model.estimate.warning
                    color: Theme.warningText
                }
                EstimateText {
                    objectName: "learnEstimate"
                    text: screen.model.estimate.text
                }
                EstimateText {
                    objectName: "learnLeave"
                    text: screen.model.estimate.leave
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        LearnButton {
            objectName: "learnDiscard"
            text: screen.model.discardText
            onClicked: screen.model.discard()
        }
        Item {
            Layout.fillWidth: true
        }
        LearnButton {
            objectName: "learnApply"
            isDefault: true
            text: screen.model.applyText
            onClicked: screen.model.apply()
        }
    }
}
