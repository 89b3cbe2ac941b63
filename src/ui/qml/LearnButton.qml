import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A push button of the learn window; the default one (Return presses it) is filled with the accent colour.
Button {
    id: control
    property bool isDefault: false

    font.pixelSize: 13
    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
    opacity: enabled ? 1 : 0.4
    Accessible.name: text

    background: Rectangle {
        implicitWidth: 76
        radius: 6
        color: control.isDefault ? (control.down ? Qt.darker(Theme.accentFill, 1.15) : Theme.accentFill)
                                 : Theme.alpha(Theme.primary, control.down ? 0.17 : 0.09)
    }
    FocusRing {
        control: control
        controlRadius: 6
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.isDefault ? "white" : Theme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
