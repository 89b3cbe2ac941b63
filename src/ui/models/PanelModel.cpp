/*
 * Builds the models of the panel's parts and refreshes them together. An engine change reaches
 * refresh() through catchUp(), which skips a revision already shown; hiding the panel forgets that
 * revision, so the next showing refreshes in full.
 */
#include "ui/models/PanelModel.h"

#include "ui/Theme.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

// The banner takes its hook from hooks_, since the parameter is already moved from at that point;
// hooks_ has to stay declared before updateBanner_.
PanelModel::PanelModel(EngineBridge& bridge, PanelHooks hooks, QObject* parent)
    : ShownModel(bridge, false, parent), bridge_(bridge), hooks_(std::move(hooks)),
      header_(new HeaderModel(bridge.core(), this)), powerButton_(new PowerButtonModel(bridge.core(), this)),
      lowPowerButton_(new LowPowerButtonModel(bridge.core(), this)),
      updateBanner_(new UpdateBannerModel(bridge.core(), hooks_.checkForUpdates, this)),
      cards_(new SignalCardListModel(bridge.core(), this)),
      locationMenu_(new LocationMenuModel(bridge.core(), this)),
      rangeStepper_(new RangeStepperModel(bridge.core(), this)),
      delayStepper_(new DelayStepperModel(bridge.core(), this)),
      pauseMenu_(new PauseMenuModel(bridge.core(), this)),
      addDevice_(new AddDeviceModel(bridge.core(), this)), canAddShown_(canAddDevice()) {
    connect(addDevice_, &AddDeviceModel::openChanged, this, &PanelModel::addingChanged);
    // Colours follow the appearance.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        // Calls refresh() directly because a new theme leaves the engine's revision as it was, and
        // catchUp() would return early.
        if (active()) refresh();
    });
}

void PanelModel::openLearnWindow() {
    // A hook may be left empty, and calling an empty std::function throws.
    if (hooks_.openLearnWindow) hooks_.openLearnWindow();
}

void PanelModel::openSettings() {
    if (hooks_.openSettings) hooks_.openSettings();
}

void PanelModel::refresh() {
    header_->refresh();
    powerButton_->refresh();
    lowPowerButton_->refresh();
    updateBanner_->refresh();
    cards_->refresh();
    locationMenu_->refresh();
    rangeStepper_->refresh();
    delayStepper_->refresh();
    pauseMenu_->refresh();
    // The section is on screen while the panel is and another device fits.
    addDevice_->setOnScreen(canAddDevice());
    addDevice_->refresh();
    if (keep(canAddShown_, canAddDevice())) emit changed();
}

} // namespace varnel::ui
