import QtQuick
import Varnel

// The panel's root: filled in by the panel's own views.
Rectangle {
    id: root
    required property var model
    width: 320
    implicitHeight: 120
    height: implicitHeight
    color: Theme.material
}
