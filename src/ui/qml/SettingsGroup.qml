import QtQuick
import QtQuick.Layouts
import Varnel

// One section of a grouped form: its rows on a rounded plate, a hairline between rows.
Rectangle {
    id: group
    default property alias rows: column.data

    implicitHeight: column.implicitHeight
    radius: 8
    color: Theme.alpha(Theme.primary, 0.04)
    border.color: Theme.alpha(Theme.primary, 0.08)
    border.width: 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
