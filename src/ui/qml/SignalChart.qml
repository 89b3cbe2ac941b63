import QtQuick
import Varnel

// A device's recent signal against the lock threshold, without axes, painted from its card's numbers.
Item {
    id: chart
    required property SignalCardModel card
    // The opaque colour that shows behind the chart: painted over it, the chart hides what lies under it from
    // the renderer, which then leaves it alone when the chart moves.
    property color backdrop: "transparent"

    implicitHeight: 42
    opacity: card.chartOpacity

    SignalPlot {
        id: plot
        anchors.fill: parent
        anchors.margins: -plot.bleed
        card: chart.card
        fillColor: chart.backdrop
        color: chart.card.color
        ruleColor: Theme.alpha(Theme.orange, 0.9)
    }
}
