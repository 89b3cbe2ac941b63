import QtQuick
import QtQuick.Controls.Basic
import Varnel

// A round 26-point button showing one symbol: the header's switches, on or off (`on`).
Button {
    id: control
    required property string symbol
    required property string help
    // What a screen reader calls it; `help` is its description.
    required property string name
    required property bool on
    required property color symbolColor
    required property color fillColor
    property int symbolSize: 12

    implicitWidth: 26
    implicitHeight: 26
    padding: 0
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.name: name
    Accessible.description: help
    // Checked while on, as a screen reader tells it; a click asks the owner, which says what it is now.
    checkable: true
    checked: on
    onToggled: checked = Qt.binding(() => control.on)

    background: Rectangle {
        radius: width / 2
        color: control.fillColor
    }
    FocusRing {
        control: control
        controlRadius: control.height / 2
    }
    contentItem: SymbolText {
        symbol: control.symbol
        color: control.symbolColor
        font.pixelSize: control.symbolSize
        font.bold: true
    }
}
