import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A row of joined segments, one chosen. Each segment is named `namePrefix` + its index. `chosen` tells the
// choice; what is drawn as chosen is always `currentIndex`, set by the owner.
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

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: picker.titles
            delegate: Button {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: index === picker.currentIndex

                objectName: picker.namePrefix + index
                implicitWidth: Math.max(56, caption.implicitWidth + 20)
                implicitHeight: 20
                padding: 0
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? Theme.accent
                         : segment.down ? Theme.alpha(Theme.primary, 0.10) : "transparent"
                }
                contentItem: Text {
                    id: caption
                    text: segment.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? "white" : Theme.primary
                }
                onClicked: picker.chosen(index)
            }
        }
    }
}
