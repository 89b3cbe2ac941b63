import QtQuick
import QtQuick.Controls.Basic
import Varnel

// The small round button of a device card.
Button {
    id: control
    required property string symbol
    required property string help
    // What a screen reader calls it; `help` is its description.
    required property string name
    property real symbolSize: 9
    // The edit menu's face keeps its fill under the pointer.
    property bool highlightsOnHover: true
    // Its tooltip would cover the menu it opens.
    property bool menuOpen: false

    implicitWidth: 22
    implicitHeight: 22
    padding: 0
    hoverEnabled: true
    ToolTip.visible: hovered && !menuOpen
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.name: name
    Accessible.description: help

    background: Rectangle {
        radius: width / 2
        color: control.hovered && control.highlightsOnHover ? Theme.alpha(Theme.accent, 0.3)
                                                            : Theme.alpha(Theme.primary, 0.10)
    }
    FocusRing {
        control: control
        controlRadius: control.height / 2
    }
    contentItem: SymbolText {
        symbol: control.symbol
        color: Theme.primary
        font.pixelSize: control.symbolSize
        font.bold: true
    }
}
