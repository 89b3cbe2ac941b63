import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// The current location's settings: which location, its lock range and delay, and learning the range.
ColumnLayout {
    id: block
    required property PanelModel panel

    spacing: 8

    RowLayout {
        spacing: 8
        Text {
            Layout.fillWidth: true
            Layout.minimumWidth: implicitWidth
            text: block.panel.locationMenu.heading
            Accessible.ignored: true // the location's button says it
            font.pixelSize: 13
            color: Theme.primary
        }
        // As wide as its name needs, up to what the label leaves.
        LocationMenuButton {
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            location: block.panel.locationMenu
        }
    }
    RowLayout {
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: block.panel.rangeStepper.heading
            Accessible.ignored: true // the value says it
            font.pixelSize: 13
            color: Theme.primary
        }
        LearnedTag {
            objectName: "learnedTag"
            visible: block.panel.rangeStepper.learned
            text: block.panel.rangeStepper.learnedText
        }
        ValueStepper {
            stepper: block.panel.rangeStepper
            name: "range"
        }
    }
    RowLayout {
        Text {
            Layout.fillWidth: true
            text: block.panel.delayStepper.heading
            Accessible.ignored: true // the value says it
            font.pixelSize: 13
            color: Theme.primary
        }
        ValueStepper {
            stepper: block.panel.delayStepper
            name: "delay"
        }
    }
    Button {
        id: learn
        objectName: "learnButton"
        Layout.fillWidth: true
        topPadding: 6
        bottomPadding: 6
        Accessible.name: block.panel.learnText
        background: Rectangle {
            radius: 8
            color: Theme.alpha(Theme.accent, 0.15)
        }
        FocusRing {
            control: learn
            controlRadius: 8
        }
        contentItem: SymbolCaption {
            spacing: 5
            symbol: block.panel.learnSymbol
            text: block.panel.learnText
            color: Theme.accentText
            captionName: "learnLabel"
        }
        onClicked: block.panel.openLearnWindow()
    }
}
