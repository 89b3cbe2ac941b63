import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnel

// The settings window's content: four groups, top to bottom starting at login, low power operation,
// locking (when Bluetooth goes off, and the heads-up before a lock), and the version with where updates
// come from. 420 points wide and as
// tall as its content; it never scrolls.
Rectangle {
    id: root
    required property SettingsModel model

    width: 420
    implicitHeight: column.implicitHeight + 40
    height: implicitHeight
    color: Theme.window

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        SettingsGroup {
            Layout.fillWidth: true
            SettingsRow {
                first: true
                label: root.model.openAtLoginLabel
                SettingsSwitch {
                    objectName: "openAtLoginSwitch"
                    Accessible.name: root.model.openAtLoginLabel
                    on: root.model.openAtLogin
                    onRequested: wanted => root.model.setOpenAtLogin(wanted)
                }
            }
            // Why the last change did not take, until the next change.
            Text {
                objectName: "openAtLoginProblem"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 10
                text: root.model.openAtLoginProblem
                Accessible.name: text
                // The reason and the next step, in full; the system's own words may be cut.
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 4
                font.pixelSize: 11
                color: Theme.secondary
                // The whole reason, when it does not fit.
                HoverHandler {
                    id: problemHover
                }
                ToolTip.visible: problemHover.hovered && truncated
                ToolTip.text: text
                ToolTip.delay: 600
            }
        }

        SettingsGroup {
            Layout.fillWidth: true
            SettingsRow {
                first: true
                label: root.model.lowPowerModeLabel
                SegmentedPicker {
                    objectName: "lowPowerModePicker"
                    Accessible.name: root.model.lowPowerModeLabel
                    namePrefix: "lowPowerMode_"
                    titles: root.model.lowPowerModes
                    currentIndex: root.model.lowPowerModeIndex
                    onChosen: index => root.model.chooseLowPowerMode(index)
                }
            }
            SettingsRow {
                objectName: "intervalRow"
                visible: root.model.intervalShown
                label: root.model.intervalLabel
                PopUpPicker {
                    objectName: "intervalPicker"
                    Accessible.name: root.model.intervalLabel
                    choices: root.model.intervalChoices
                    current: root.model.intervalIndex
                    onChosen: index => root.model.chooseInterval(index)
                }
            }
        }

        SettingsGroup {
            Layout.fillWidth: true
            SettingsRow {
                first: true
                label: root.model.lockOnBluetoothOffLabel
                SettingsSwitch {
                    objectName: "lockOnBluetoothOffSwitch"
                    Accessible.name: root.model.lockOnBluetoothOffLabel
                    on: root.model.lockOnBluetoothOff
                    onRequested: wanted => root.model.setLockOnBluetoothOff(wanted)
                }
            }
            SettingsRow {
                label: root.model.warnBeforeLockLabel
                SettingsSwitch {
                    objectName: "warnBeforeLockSwitch"
                    Accessible.name: root.model.warnBeforeLockLabel
                    on: root.model.warnBeforeLock
                    onRequested: wanted => root.model.setWarnBeforeLock(wanted)
                }
            }
        }

        SettingsGroup {
            Layout.fillWidth: true
            SettingsRow {
                first: true
                label: root.model.versionLabel
                Text {
                    objectName: "versionText"
                    text: root.model.version
                    Accessible.name: root.model.versionLabel + " " + text
                    font.pixelSize: 13
                    color: Theme.secondary
                }
            }
            SettingsRow {
                label: root.model.updatesLabel
                Text {
                    objectName: "updatesText"
                    text: root.model.updatesValue
                    Accessible.name: root.model.updatesLabel + ": " + text
                    font.pixelSize: 13
                    color: Theme.secondary
                }
            }
        }
    }
}
