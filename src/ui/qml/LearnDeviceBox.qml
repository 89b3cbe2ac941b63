import QtQuick
import QtQuick.Layouts
import Varnel

// The learn window's table of devices: rows on a faint rounded box.
Rectangle {
    id: box
    default property alias rows: column.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.alpha(Theme.primary, 0.05)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: box.width - 24
        spacing: 6
    }
}
