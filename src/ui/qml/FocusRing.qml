import QtQuick
import QtQuick.Templates as T
import Varnel

// The keyboard focus ring of a control whose own background replaces the style's: an accent outline just
// outside the control, shown only while its focus came from the keyboard, as stock controls show theirs.
// A child of the control it rings.
Rectangle {
    required property T.Control control
    // The control's own corner radius; the ring follows it at its distance.
    property real controlRadius: 0
    readonly property real gap: 2

    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: controlRadius > 0 ? controlRadius + gap + border.width : 0
    visible: control.visualFocus
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
}
