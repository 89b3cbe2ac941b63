import QtQuick
import QtQuick.Layouts
import Varnel

// One row of a settings group: its label on the left, its control (the row's children) on the right, and
// a hairline above it unless it is the group's first row.
Item {
    id: row
    required property string label
    property bool first: false
    default property alias control: slot.data

    Layout.fillWidth: true
    implicitHeight: Math.max(38, slot.childrenRect.height + 12)

    Rectangle {
        visible: !row.first
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 1
        color: Theme.alpha(Theme.primary, 0.08)
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: slot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        // The control names itself with it.
        Accessible.ignored: true
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Theme.primary
    }
    Item {
        id: slot
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
