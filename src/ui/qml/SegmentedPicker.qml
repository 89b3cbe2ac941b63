pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A row of joined segments, one chosen. Each segment is named `namePrefix` + its index. `chosen` tells the
// choice; what is drawn as chosen is always `currentIndex`, set by the owner. Like radio buttons, the row is
// one stop of the Tab key, at the chosen segment, and the arrow keys choose the one beside it.
Rectangle {
    id: picker
    required property var titles
    required property int currentIndex
    property string namePrefix: "segment_"
    signal chosen(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 24
    radius: 6
    color: Theme.alpha(Theme.primary, 0.08)
    Accessible.role: Accessible.Grouping

    // The segment beside `from` (`step` -1 or 1) is chosen and takes the focus, as it would from Tab.
    function chooseBeside(from: int, step: int) {
        const to = from + step;
        if (to < 0 || to >= repeater.count) return;
        picker.chosen(to);
        repeater.itemAt(to).forceActiveFocus(Qt.TabFocusReason);
    }

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            id: repeater
            model: picker.titles
            delegate: Button {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: index === picker.currentIndex

                objectName: picker.namePrefix + index
                implicitWidth: Math.max(56, implicitContentWidth + 20)
                implicitHeight: 20
                padding: 0
                focusPolicy: selected ? Qt.StrongFocus : Qt.ClickFocus
                Accessible.name: modelData
                Accessible.role: Accessible.RadioButton
                // Checked when chosen, as a screen reader tells it; what is chosen is the owner's to say.
                checkable: true
                checked: selected
                onToggled: checked = Qt.binding(() => segment.selected)
                Keys.onLeftPressed: picker.chooseBeside(segment.index, -1)
                Keys.onRightPressed: picker.chooseBeside(segment.index, 1)
                FocusRing {
                    control: segment
                    controlRadius: 5
                }
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? Theme.accent
                         : segment.down ? Theme.alpha(Theme.primary, 0.10) : "transparent"
                }
                contentItem: Text {
                    text: segment.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? "white" : Theme.primary
                }
                onClicked: picker.chosen(segment.index)
            }
        }
    }
}
