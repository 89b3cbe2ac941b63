import QtQuick
import QtQuick.Layouts
import Varnel

// After a walk in which no device was heard often enough to suggest a range.
ColumnLayout {
    id: screen
    objectName: "learnNotHeard"
    required property LearnModel model

    spacing: 16

    SymbolText {
        Layout.alignment: Qt.AlignHCenter
        symbol: screen.model.notHeardSymbol
        font.pixelSize: 36
        color: Theme.orange
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: screen.model.notHeardTitle
        Accessible.name: text
        font.pixelSize: 18
        font.bold: true
        color: Theme.primary
    }

    Text {
        Layout.fillWidth: true
        text: screen.model.notHeardText
        Accessible.name: text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.secondaryText
    }

    RowLayout {
        Layout.fillWidth: true
        LearnButton {
            objectName: "learnClose"
            text: screen.model.closeText
            onClicked: screen.model.close()
        }
        Item {
            Layout.fillWidth: true
        }
        LearnButton {
            objectName: "learnTryAgain"
            isDefault: true
            text: screen.model.tryAgainText
            onClicked: screen.model.tryAgain()
        }
    }
}
