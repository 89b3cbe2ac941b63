pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Varnel

// The welcome-back bubble: a symbol and two lines in a rounded outline whose arrow points at the tray icon.
// The window sets the outline (SVG path data in the body's coordinates) and where the arrow stands.
Item {
    id: root
    objectName: "welcomeBubble"

    property string outline
    property bool arrowDown: false
    // With no compositor the window is opaque and cut to the outline: no shadow, no translucent fill.
    property bool translucent: true
    signal tapped()

    readonly property real shadowRoom: 14
    readonly property real arrowRoom: 7

    implicitWidth: body.width + 2 * shadowRoom
    implicitHeight: body.height + 2 * shadowRoom + arrowRoom
    width: implicitWidth
    height: implicitHeight

    // The drop shadow (black at 25 %, 10 points soft, 4 points down): ten layers, each a point wider, that
    // add up to 25 % at the outline and fade to nothing 10 points out.
    Repeater {
        model: root.translucent ? 10 : 0
        Shape {
            id: shadow
            required property int index
            x: body.x
            y: body.y + 4
            width: body.width
            height: body.height
            antialiasing: true
            ShapePath {
                fillColor: Qt.rgba(0, 0, 0, 0.028)
                strokeColor: Qt.rgba(0, 0, 0, 0.028)
                strokeWidth: 2 * (shadow.index + 1)
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: root.outline }
            }
        }
    }

    Shape {
        id: body
        objectName: "bubbleBody"
        x: root.shadowRoom
        y: root.shadowRoom + (root.arrowDown ? 0 : root.arrowRoom)
        // Whole points, so the window has the bubble's own size.
        width: Math.ceil(content.implicitWidth) + 2 * 14
        height: Math.ceil(content.implicitHeight) + 2 * 10
        antialiasing: root.translucent
        ShapePath {
            fillColor: root.translucent ? Theme.material : Theme.window
            strokeColor: Theme.alpha(Theme.primary, 0.12)
            strokeWidth: 0.5
            PathSvg { path: root.outline }
        }

        Row {
            id: content
            x: 14
            y: 10
            spacing: 10

            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: Symbols.font
                font.pixelSize: 15
                color: Theme.green
                text: Symbols.glyph("key.radiowaves.forward.fill")
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    text: "Welcome back"
                }
                Text {
                    font.pixelSize: 12
                    color: Theme.secondary
                    text: "Your computer was locked by Varnel."
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
