import QtQuick
import QtQuick.Shapes
import Varnel

// A device's recent signal against the lock threshold, without axes; its card model works out the paths
// for the size it is drawn at.
Item {
    id: chart
    required property SignalCardModel card

    implicitHeight: 42
    opacity: card.chartOpacity

    Binding {
        target: chart.card
        property: "chartWidth"
        value: chart.width
    }
    Binding {
        target: chart.card
        property: "chartHeight"
        value: chart.height
    }

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: "transparent"
            strokeWidth: 0
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: 0
                y2: chart.height
                GradientStop {
                    position: 0
                    color: Theme.alpha(chart.card.color, 0.35)
                }
                GradientStop {
                    position: 1
                    color: Theme.alpha(chart.card.color, 0.02)
                }
            }
            PathSvg {
                path: chart.card.areaPath
            }
        }
        ShapePath {
            strokeColor: chart.card.color
            strokeWidth: 1.5
            fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin
            capStyle: ShapePath.RoundCap
            PathSvg {
                path: chart.card.linePath
            }
        }
        ShapePath {
            strokeColor: Theme.alpha(Theme.orange, 0.9)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            PathSvg {
                path: chart.card.thresholdPath
            }
        }
    }
}
