// The panel's model over an engine on the simulated platform, with the hooks' calls counted; and the
// event-loop helpers the panel's tests share.
#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "support/EngineRig.h"
#include "ui/EngineBridge.h"
#include "ui/Theme.h"
#include "ui/models/PanelModel.h"

namespace varnel::ui::paneltest {

// Runs the event loop until `done` holds or the limit passes; tells whether it held.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // What the event loop would delete on its way round: a closed menu, a replaced row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Lets the event loop deliver what is already due: the bridge's coalesced change, a menu's chosen action.
inline void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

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
