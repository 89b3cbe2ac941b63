import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// The notice of a pending update; the whole rectangle starts the update check.
Button {
    id: banner
    required property UpdateBannerModel notice

    objectName: "updateBanner"
    visible: notice.shown
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8

    Accessible.name: notice.text + " " + notice.actionText
    background: Rectangle {
        radius: 10
        color: Theme.accent
    }
    FocusRing {
        control: banner
        controlRadius: 10
    }
    contentItem: RowLayout {
        spacing: 8
        SymbolText {
            symbol: banner.notice.symbol
            font.pixelSize: 15
            color: "white"
        }
        Text {
            Layout.fillWidth: true
            text: banner.notice.text
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "white"
        }
        Pill {
            text: banner.notice.actionText
        }
    }
    onClicked: banner.notice.check()
}
