import QtQuick

// A short white text on a pill of white at 25 %: an action on a coloured notice.
Rectangle {
    id: pill
    required property string text

    implicitWidth: caption.implicitWidth + 20
    implicitHeight: caption.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.25)
    Text {
        id: caption
        anchors.centerIn: parent
        text: pill.text
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: "white"
    }
}
