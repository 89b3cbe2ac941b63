#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "ui/EngineBridge.h"
#include "ui/PanelHooks.h"
#include "ui/models/HeaderModel.h"
#include "ui/models/LocationMenuModel.h"
#include "ui/models/LowPowerButtonModel.h"
#include "ui/models/PauseMenuModel.h"
#include "ui/models/PowerButtonModel.h"
#include "ui/models/SignalCardListModel.h"
#include "ui/models/StepperModel.h"
#include "ui/models/UpdateBannerModel.h"

namespace varnel::ui {

// The tray panel's model: one view model per part of the panel, all following the engine while the panel
// is shown. A hidden panel costs nothing: engine changes are not passed on until it shows again, and then
// once.
class PanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(HeaderModel* header READ header CONSTANT)
    Q_PROPERTY(PowerButtonModel* powerButton READ powerButton CONSTANT)
    Q_PROPERTY(LowPowerButtonModel* lowPowerButton READ lowPowerButton CONSTANT)
    Q_PROPERTY(UpdateBannerModel* updateBanner READ updateBanner CONSTANT)
    Q_PROPERTY(SignalCardListModel* cards READ cards CONSTANT)
    Q_PROPERTY(LocationMenuModel* locationMenu READ locationMenu CONSTANT)
    Q_PROPERTY(RangeStepperModel* rangeStepper READ rangeStepper CONSTANT)
    Q_PROPERTY(DelayStepperModel* delayStepper READ delayStepper CONSTANT)
    Q_PROPERTY(PauseMenuModel* pauseMenu READ pauseMenu CONSTANT)
    Q_PROPERTY(bool canAddDevice READ canAddDevice NOTIFY changed)
    // The add-device section's view (set to nothing: a placeholder card) and whether it is open.
    Q_PROPERTY(
        QUrl addDeviceSource READ addDeviceSource WRITE setAddDeviceSource NOTIFY addDeviceSourceChanged)
    Q_PROPERTY(bool adding READ adding WRITE setAdding NOTIFY addingChanged)
    Q_PROPERTY(QString addDeviceText READ addDeviceText CONSTANT)
    Q_PROPERTY(QString addDeviceSymbol READ addDeviceSymbol CONSTANT)
    Q_PROPERTY(QString learnText READ learnText CONSTANT)
    Q_PROPERTY(QString learnSymbol READ learnSymbol CONSTANT)
    Q_PROPERTY(QString settingsSymbol READ settingsSymbol CONSTANT)
    Q_PROPERTY(QString settingsHelp READ settingsHelp CONSTANT)
  public:
    PanelModel(EngineBridge& bridge, PanelHooks hooks, QObject* parent = nullptr);

    bool active() const { return active_; }
    void setActive(bool active);

    HeaderModel* header() const { return header_; }
    PowerButtonModel* powerButton() const { return powerButton_; }
    LowPowerButtonModel* lowPowerButton() const { return lowPowerButton_; }
    UpdateBannerModel* updateBanner() const { return updateBanner_; }
    SignalCardListModel* cards() const { return cards_; }
    LocationMenuModel* locationMenu() const { return locationMenu_; }
    RangeStepperModel* rangeStepper() const { return rangeStepper_; }
    DelayStepperModel* delayStepper() const { return delayStepper_; }
    PauseMenuModel* pauseMenu() const { return pauseMenu_; }

    bool canAddDevice() const { return bridge_.core().canAddDevice(); }
    QUrl addDeviceSource() const;
    void setAddDeviceSource(const QUrl& source);
    bool adding() const { return adding_; }
    void setAdding(bool adding);
    QString addDeviceText() const { return QStringLiteral("Add Device"); }
    QString addDeviceSymbol() const { return QStringLiteral("plus.circle.fill"); }

    QString learnText() const { return QStringLiteral("Learn My Range\u2026"); }
    QString learnSymbol() const { return QStringLiteral("figure.walk"); }
    QString settingsSymbol() const { return QStringLiteral("gearshape"); }
    QString settingsHelp() const { return QStringLiteral("Settings"); }

    Q_INVOKABLE void openLearnWindow();
    Q_INVOKABLE void openSettings();

  signals:
    void activeChanged();
    void changed();
    void addDeviceSourceChanged();
    void addingChanged();

  private:
    void refresh();

    EngineBridge& bridge_;
    PanelHooks hooks_;
    bool active_ = false;
    QUrl addDeviceSource_;
    bool adding_ = false;
    HeaderModel* header_;
    PowerButtonModel* powerButton_;
    LowPowerButtonModel* lowPowerButton_;
    UpdateBannerModel* updateBanner_;
    SignalCardListModel* cards_;
    LocationMenuModel* locationMenu_;
    RangeStepperModel* rangeStepper_;
    DelayStepperModel* delayStepper_;
    PauseMenuModel* pauseMenu_;
};

} // namespace varnel::ui
