import QtQuick
import QtQuick.Layouts
import Varnel

// A value between a minus and a plus step button.
RowLayout {
    id: root
    required property StepperModel stepper
    // "range" or "delay": the buttons are `<name>Minus` and `<name>Plus`.
    required property string name

    spacing: 6

    StepButton {
        objectName: root.name + "Minus"
        symbol: "minus"
        help: root.stepper.minusHelp
        onClicked: root.stepper.minus()
    }
    Text {
        objectName: root.name + "Value"
        Layout.minimumWidth: 64
        horizontalAlignment: Text.AlignHCenter
        text: root.stepper.value
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primary
    }
    StepButton {
        objectName: root.name + "Plus"
        symbol: "plus"
        help: root.stepper.plusHelp
        onClicked: root.stepper.plus()
    }
}
