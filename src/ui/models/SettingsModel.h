#pragma once

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "ui/EngineBridge.h"
#include "ui/models/ShownModel.h"

namespace varnel::ui {

// The version as the settings window shows it: the version and, in brackets, the build number.
QString versionText(const QString& version, const QString& build);

// The settings window's model: the switches that are not part of everyday use. It holds no values of its
// own: every value is read from the engine when asked, and every control writes through at once, so a
// change the engine refuses shows the real state again at the next redraw.
class SettingsModel : public varnel::ui::ShownModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(QString openAtLoginLabel READ openAtLoginLabel CONSTANT)
    Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY changed)
    Q_PROPERTY(QString openAtLoginProblem READ openAtLoginProblem NOTIFY changed)

    Q_PROPERTY(QString lowPowerModeLabel READ lowPowerModeLabel CONSTANT)
    Q_PROPERTY(QStringList lowPowerModes READ lowPowerModes CONSTANT)
    Q_PROPERTY(int lowPowerModeIndex READ lowPowerModeIndex NOTIFY changed)

    Q_PROPERTY(bool intervalShown READ intervalShown NOTIFY changed)
    Q_PROPERTY(QString intervalLabel READ intervalLabel CONSTANT)
    Q_PROPERTY(QStringList intervalChoices READ intervalChoices NOTIFY changed)
    Q_PROPERTY(int intervalIndex READ intervalIndex NOTIFY changed)

    Q_PROPERTY(QString lockOnBluetoothOffLabel READ lockOnBluetoothOffLabel CONSTANT)
    Q_PROPERTY(bool lockOnBluetoothOff READ lockOnBluetoothOff NOTIFY changed)
    Q_PROPERTY(QString warnBeforeLockLabel READ warnBeforeLockLabel CONSTANT)
    Q_PROPERTY(bool warnBeforeLock READ warnBeforeLock NOTIFY changed)

    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString updatesLabel READ updatesLabel CONSTANT)
    Q_PROPERTY(QString updatesValue READ updatesValue CONSTANT)
  public:
    // `version`: the text of the "Version" row. A new model is active.
    SettingsModel(EngineBridge& bridge, QString version, QObject* parent = nullptr);

    QString openAtLoginLabel() const { return QStringLiteral("Start at login"); }
    bool openAtLogin() const { return core().openAtLogin(); }
    // Why the last change of the switch did not take, for the line under it; empty when it did.
    QString openAtLoginProblem() const;

    QString lowPowerModeLabel() const { return QStringLiteral("Low power mode"); }
    // One per mode, in the modes' order.
    QStringList lowPowerModes() const;
    int lowPowerModeIndex() const;

    // The interval matters only when low power operation can be on.
    bool intervalShown() const;
    QString intervalLabel() const { return QStringLiteral("Low power checks every"); }
    // "N seconds" for each offered interval; a stored interval that is not among them is offered too, in
    // its place, so the picker always shows the one in force.
    QStringList intervalChoices() const;
    int intervalIndex() const;

    QString lockOnBluetoothOffLabel() const { return QStringLiteral("Lock if Bluetooth turns off"); }
    bool lockOnBluetoothOff() const { return core().settings().lockOnBluetoothOff(); }
    QString warnBeforeLockLabel() const { return QStringLiteral("Warn before locking"); }
    bool warnBeforeLock() const { return core().settings().warnsBeforeLock(); }

    QString versionLabel() const { return QStringLiteral("Version"); }
    QString version() const { return version_; }
    // Updates come with the system's packages; the program has nothing to switch or start for them.
    QString updatesLabel() const { return QStringLiteral("Updates"); }
    QString updatesValue() const { return QStringLiteral("From your package manager"); }

    Q_INVOKABLE void setOpenAtLogin(bool on);
    Q_INVOKABLE void chooseLowPowerMode(int index);
    Q_INVOKABLE void chooseInterval(int index);
    Q_INVOKABLE void setLockOnBluetoothOff(bool on);
    Q_INVOKABLE void setWarnBeforeLock(bool on);

  signals:
    void changed();

  private:
    void catchUp() override { emit changed(); }
    Core& core() const { return bridge_.core(); }
    // The intervals offered, in seconds, in the order shown.
    std::vector<int> intervals() const;

    EngineBridge& bridge_;
    QString version_;
};

} // namespace varnel::ui
