import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// The tray panel: the protection state, an update notice, a live card per watched device, the add-device
// section, the current location's settings and a footer.
Rectangle {
    id: root
    required property PanelModel model

    width: 320
    implicitHeight: column.implicitHeight + 28
    height: implicitHeight
    color: Theme.material

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        HeaderRow {
            Layout.fillWidth: true
            panel: root.model
        }

        UpdateBanner {
            Layout.fillWidth: true
            notice: root.model.updateBanner
        }

        Repeater {
            model: root.model.cards
            delegate: SignalCard {
                Layout.fillWidth: true
            }
        }

        // Only while another device may be added.
        AddDeviceSection {
            objectName: "addDeviceSection"
            Layout.fillWidth: true
            visible: root.model.canAddDevice
            addDevice: root.model.addDevice
        }

        LocationBlock {
            Layout.fillWidth: true
            panel: root.model
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }

        RowLayout {
            Layout.fillWidth: true
            PauseMenuButton {
                pause: root.model.pauseMenu
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: settings
                objectName: "settingsButton"
                padding: 2
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: root.model.settingsHelp
                ToolTip.delay: 600
                Accessible.name: root.model.settingsHelp
                background: Item {}
                FocusRing {
                    control: settings
                    controlRadius: 4
                }
                contentItem: SymbolText {
                    symbol: root.model.settingsSymbol
                    font.pixelSize: 13
                    color: Theme.secondary
                }
                onClicked: root.model.openSettings()
            }
        }
    }
}
