import QtQuick
import QtQuick.Shapes
import Varnel

// The walk's progress as a ring filling clockwise from the top; a change moves over a second.
Item {
    id: ring
    property real progress: 0
    // What the arc shows: follows `progress`, gradually once the ring stands.
    property real shown: progress
    property bool ready: false

    readonly property real stroke: 10
    readonly property real radius: width / 2 - stroke / 2

    implicitWidth: 140
    implicitHeight: 140

    Behavior on shown {
        enabled: ring.ready
        NumberAnimation {
            duration: 1000
            easing.type: Easing.Linear
        }
    }
    Component.onCompleted: ready = true

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            fillColor: "transparent"
            strokeColor: Theme.alpha(Theme.primary, 0.08)
            strokeWidth: ring.stroke
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360
            }
        }
    }
    Shape {
        objectName: "learnRingArc"
        anchors.fill: parent
        antialiasing: true
        visible: ring.shown > 0
        ShapePath {
            fillColor: "transparent"
            strokeColor: Theme.accent
            strokeWidth: ring.stroke
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * Math.min(1, ring.shown)
            }
        }
    }
}
