// The learn window's model over an engine on the simulated platform, with its window's closings counted.
#pragma once

#include <memory>

#include <QQuickView>

#include "PanelRig.h"
#include "ui/models/LearnModel.h"

namespace varnel::ui::learntest {

using test::runQueued;
using test::waitFor;

struct LearnRig {
    explicit LearnRig(const test::Config& config = {}, EngineBridge::Estimator estimator = nullptr)
        : rig(config) {
        rig.start();
        bridge = std::make_unique<EngineBridge>(*rig.core, std::move(estimator));
        model = std::make_unique<LearnModel>(*bridge, [this] { ++closed; });
        // Ticks fall half a second after whole seconds of the walk.
        rig.run(0.5);
    }

    Core& core() { return *rig.core; }
    // The walk from its start: every active device heard at `dbm` (none: silent) until it ends by time.
    void walk(const std::vector<std::optional<int>>& dbm, int seconds = 181) {
        core().startLearning();
        rig.hold(dbm, seconds);
    }

    test::Rig rig;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<LearnModel> model;
    int closed = 0;
};

inline const std::vector<test::Watched> twoPhones = {{"Work iPhone"}, {"Home iPhone"}};

// The learn window's content alone over `model`, as screenshot mode draws it, in `view`, sized to it.
inline void showLearnView(QQuickView& view, LearnModel& model) {
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/LearnView.qml")));
    view.show();
}

} // namespace varnel::ui::learntest
