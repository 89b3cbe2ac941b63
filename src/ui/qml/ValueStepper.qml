import QtQuick
import QtQuick.Layouts
import Varnel

// A value between a minus and a plus step button; the arrow keys move between the two.
RowLayout {
    id: root
    required property StepperModel stepper
    // "range" or "delay": the buttons are `<name>Minus` and `<name>Plus`.
    required property string name

    spacing: 6

    StepButton {
        id: minus
        objectName: root.name + "Minus"
        symbol: "minus"
        help: root.stepper.minusHelp
        name: root.stepper.minusName
        KeyNavigation.right: plus
        onClicked: root.stepper.minus()
    }
    Text {
        objectName: root.name + "Value"
        Layout.minimumWidth: 64
        horizontalAlignment: Text.AlignHCenter
        text: root.stepper.value
        Accessible.name: root.stepper.heading + ": " + text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primary
    }
    StepButton {
        id: plus
        objectName: root.name + "Plus"
        symbol: "plus"
        help: root.stepper.plusHelp
        name: root.stepper.plusName
        KeyNavigation.left: minus
        onClicked: root.stepper.plus()
    }
}
