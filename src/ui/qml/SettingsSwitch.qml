import QtQuick
import QtQuick.Controls.Basic
import Varnel

// An on/off switch that always shows what its owner says (`on`): a click asks for the other state through
// `requested`, and the switch then shows `on` again, so a refused change never stays drawn.
Switch {
    id: control
    required property bool on
    signal requested(bool on)

    checked: on
    padding: 0
    spacing: 0
    implicitWidth: implicitIndicatorWidth
    implicitHeight: implicitIndicatorHeight
    // Its name is its row's label, given where it is placed.
    onToggled: {
        control.requested(checked);
        // The click broke the binding; the owner has had its say by now.
        checked = Qt.binding(() => control.on);
    }

    indicator: Rectangle {
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.alpha(Theme.primary, 0.15)
        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: "white"
            border.color: Theme.alpha("black", 0.12)
            border.width: 0.5
            Behavior on x {
                NumberAnimation {
                    duration: 120
                    easing.type: Easing.OutQuad
                }
            }
        }
    }
    contentItem: Item {}
    FocusRing {
        control: control
        controlRadius: height / 2
    }
}
