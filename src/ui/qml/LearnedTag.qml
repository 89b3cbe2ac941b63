import QtQuick
import Varnel

// A small tag on an accent capsule.
Rectangle {
    id: tag
    required property string text

    implicitWidth: caption.implicitWidth + 12
    implicitHeight: caption.implicitHeight + 2
    radius: height / 2
    color: Theme.alpha(Theme.accent, 0.15)
    Text {
        id: caption
        anchors.centerIn: parent
        text: tag.text
        Accessible.name: text
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: Theme.accentText
    }
}
