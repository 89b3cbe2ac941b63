// The panel's model over an engine on the simulated platform, with the hooks' calls counted.
#pragma once

#include <memory>

#include "support/EngineRig.h"
#include "support/EventLoop.h"
#include "ui/EngineBridge.h"
#include "ui/Theme.h"
#include "ui/models/PanelModel.h"

namespace varnel::ui::paneltest {

using test::holdFor;
using test::runQueued;
using test::waitFor;

// The constructor starts the engine first, since the bridge is built on its core and the model on
// the bridge. Members go in reverse order, so the model is destroyed before the bridge, and the
// bridge before the engine. The hooks capture this object's address, so a rig must stay where it
// was built.
struct PanelRig {
    explicit PanelRig(const test::Config& config = {}) : rig(config) {
        rig.start();
        bridge = std::make_unique<EngineBridge>(*rig.core);
        panel =
            std::make_unique<PanelModel>(*bridge, PanelHooks{.openSettings = [this] { ++settingsOpened; },
                                                             .openLearnWindow = [this] { ++learnOpened; },
                                                             .checkForUpdates = [this] { ++updateChecks; }});
        panel->setActive(true);
    }

    Core& core() { return *rig.core; }

    test::Rig rig;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<PanelModel> panel;
    int settingsOpened = 0, learnOpened = 0, updateChecks = 0;
};

} // namespace varnel::ui::paneltest
