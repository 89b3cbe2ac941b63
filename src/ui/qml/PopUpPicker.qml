pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A button showing the current choice that opens the list of choices. `chosen` tells the choice; what is
// shown is always `current`, set by the owner.
ComboBox {
    id: picker
    required property var choices
    required property int current
    signal chosen(int index)

    model: choices
    currentIndex: current
    implicitWidth: 130
    implicitHeight: 24
    leftPadding: 10
    rightPadding: 24
    font.pixelSize: 12
    onActivated: index => {
        picker.chosen(index);
        // Choosing broke the binding; the owner has had its say by now.
        currentIndex = Qt.binding(() => picker.current);
    }

    FocusRing {
        control: picker
        controlRadius: 6
    }
    background: Rectangle {
        radius: 6
        color: picker.down ? Theme.alpha(Theme.primary, 0.14) : Theme.alpha(Theme.primary, 0.08)
    }
    contentItem: Text {
        text: picker.displayText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font: picker.font
        color: Theme.primary
    }
    indicator: SymbolText {
        x: picker.width - width - 8
        anchors.verticalCenter: picker.verticalCenter
        symbol: "chevron.down"
        font.pixelSize: 12
        color: Theme.secondary
    }
    delegate: ItemDelegate {
        id: choice
        required property int index
        required property string modelData

        objectName: "choice_" + index
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 24
        leftPadding: 10
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            text: choice.modelData
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            font.weight: choice.index === picker.current ? Font.DemiBold : Font.Normal
            color: choice.highlighted ? "white" : Theme.primary
        }
        background: Rectangle {
            radius: 4
            color: choice.highlighted ? Theme.accent : "transparent"
        }
    }
    popup: Popup {
        y: picker.height + 2
        width: picker.width
        implicitHeight: contentItem.implicitHeight + 8
        padding: 4
        // Kept inside the window, which is only as tall as the form.
        margins: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.popup.visible ? picker.delegateModel : null
            currentIndex: picker.highlightedIndex
        }
        background: Rectangle {
            radius: 6
            color: Theme.window
            border.color: Theme.alpha(Theme.primary, 0.15)
            border.width: 1
        }
    }
}
