import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A round 26-point step button; held down, it repeats its step.
Button {
    id: control
    required property string symbol
    required property string help
    // What a screen reader calls it; `help` is its description.
    required property string name

    implicitWidth: 26
    implicitHeight: 26
    padding: 0
    autoRepeat: true
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.name: name
    Accessible.description: help

    // The face shrinks a little and fades while pressed.
    background: Item {
        scale: control.down ? 0.88 : 1.0
        opacity: control.down ? 0.8 : 1.0
        Behavior on scale {
            NumberAnimation {
                duration: 80
                easing.type: Easing.OutQuad
            }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: 80
                easing.type: Easing.OutQuad
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: control.hovered ? Theme.alpha(Theme.accent, 0.3) : Theme.alpha(Theme.primary, 0.12)
            border.color: Theme.alpha(Theme.primary, 0.08)
            border.width: 0.5
        }
        SymbolText {
            anchors.centerIn: parent
            symbol: control.symbol
            color: Theme.primary
            font.pixelSize: 11
            font.bold: true
        }
    }
    contentItem: Item {}
    FocusRing {
        control: control
        controlRadius: control.height / 2
    }
}
