import QtQuick
import Varnel

// A device's recent signal against the lock threshold, without axes, painted from its card's numbers.
Item {
    id: chart
    required property SignalCardModel card

    implicitHeight: 42
    opacity: card.chartOpacity

    SignalPlot {
        id: plot
        anchors.fill: parent
        anchors.margins: -plot.bleed
        card: chart.card
        color: chart.card.color
        ruleColor: Theme.alpha(Theme.orange, 0.9)
    }
}
