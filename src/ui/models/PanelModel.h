#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/EngineBridge.h"
#include "ui/PanelHooks.h"
#include "ui/models/AddDeviceModel.h"
#include "ui/models/HeaderModel.h"
#include "ui/models/LocationMenuModel.h"
#include "ui/models/LowPowerButtonModel.h"
#include "ui/models/PauseMenuModel.h"
#include "ui/models/PowerButtonModel.h"
#include "ui/models/ShownModel.h"
#include "ui/models/SignalCardListModel.h"
#include "ui/models/StepperModel.h"
#include "ui/models/UpdateBannerModel.h"

namespace varnel::ui {

// The tray panel's model: one view model per part of the panel, all following the engine while the panel
// is shown. A hidden panel costs nothing: engine changes are not passed on until it shows again, and then
// once.
class PanelModel : public varnel::ui::ShownModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(varnel::ui::HeaderModel* header READ header CONSTANT)
    Q_PROPERTY(varnel::ui::PowerButtonModel* powerButton READ powerButton CONSTANT)
    Q_PROPERTY(varnel::ui::LowPowerButtonModel* lowPowerButton READ lowPowerButton CONSTANT)
    Q_PROPERTY(varnel::ui::UpdateBannerModel* updateBanner READ updateBanner CONSTANT)
    Q_PROPERTY(varnel::ui::SignalCardListModel* cards READ cards CONSTANT)
    Q_PROPERTY(varnel::ui::LocationMenuModel* locationMenu READ locationMenu CONSTANT)
    Q_PROPERTY(varnel::ui::RangeStepperModel* rangeStepper READ rangeStepper CONSTANT)
    Q_PROPERTY(varnel::ui::DelayStepperModel* delayStepper READ delayStepper CONSTANT)
    Q_PROPERTY(varnel::ui::PauseMenuModel* pauseMenu READ pauseMenu CONSTANT)
    Q_PROPERTY(bool canAddDevice READ canAddDevice NOTIFY changed)
    Q_PROPERTY(varnel::ui::AddDeviceModel* addDevice READ addDevice CONSTANT)
    // Whether the add-device section is open; may be set before the panel first shows.
    Q_PROPERTY(bool adding READ adding WRITE setAdding NOTIFY addingChanged)
    Q_PROPERTY(QString learnText READ learnText CONSTANT)
    Q_PROPERTY(QString learnSymbol READ learnSymbol CONSTANT)
    Q_PROPERTY(QString settingsSymbol READ settingsSymbol CONSTANT)
    Q_PROPERTY(QString settingsHelp READ settingsHelp CONSTANT)
  public:
    // A new model is inactive until the panel shows.
    PanelModel(EngineBridge& bridge, PanelHooks hooks, QObject* parent = nullptr);

    HeaderModel* header() const { return header_; }
    PowerButtonModel* powerButton() const { return powerButton_; }
    LowPowerButtonModel* lowPowerButton() const { return lowPowerButton_; }
    UpdateBannerModel* updateBanner() const { return updateBanner_; }
    SignalCardListModel* cards() const { return cards_; }
    LocationMenuModel* locationMenu() const { return locationMenu_; }
    RangeStepperModel* rangeStepper() const { return rangeStepper_; }
    DelayStepperModel* delayStepper() const { return delayStepper_; }
    PauseMenuModel* pauseMenu() const { return pauseMenu_; }

    // Asked of the engine on each call, so a QML binding keeps its old answer until changed is
    // emitted.
    bool canAddDevice() const { return bridge_.core().canAddDevice(); }
    AddDeviceModel* addDevice() const { return addDevice_; }
    // The add-device model holds the open state, and this only forwards to it. A binding on adding
    // reads again only after addingChanged, so a change made directly on that model has to lead to
    // this signal as well.
    bool adding() const { return addDevice_->open(); }
    void setAdding(bool adding) { addDevice_->setOpen(adding); }

    QString learnText() const { return QStringLiteral("Learn My Range\u2026"); }
    QString learnSymbol() const { return QStringLiteral("figure.walk"); }
    QString settingsSymbol() const { return QStringLiteral("gearshape"); }
    QString settingsHelp() const { return QStringLiteral("Settings"); }

    Q_INVOKABLE void openLearnWindow();
    Q_INVOKABLE void openSettings();

  signals:
    void changed();
    void addingChanged();

  private:
    // Readings alone change nothing shown until the next tick: the panel draws once a tick.
    void catchUp() override {
        if (bridge_.core().revision() == shownRevision_) return;
        shownRevision_ = bridge_.core().revision();
        refresh();
    }
    void hidden() override {
        addDevice_->setOnScreen(false);
        shownRevision_.reset();
    }
    void refresh();

    EngineBridge& bridge_;
    PanelHooks hooks_;
    HeaderModel* header_;
    PowerButtonModel* powerButton_;
    LowPowerButtonModel* lowPowerButton_;
    UpdateBannerModel* updateBanner_;
    SignalCardListModel* cards_;
    LocationMenuModel* locationMenu_;
    RangeStepperModel* rangeStepper_;
    DelayStepperModel* delayStepper_;
    PauseMenuModel* pauseMenu_;
    AddDeviceModel* addDevice_;
    // The engine's revision the panel last showed; none while hidden.
    std::optional<long> shownRevision_;
    bool canAddShown_;
};

} // namespace varnel::ui
