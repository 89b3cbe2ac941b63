// The views share one QML engine, and let it go with their windows once none has been shown for a while:
// never while one is shown, and the next view opens as the first one did.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "PanelRig.h"
#include "QuickProbe.h"
#include "ui/LearnWindow.h"
#include "ui/PanelWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/ViewEngine.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {
namespace {

using namespace paneltest;
using namespace std::chrono_literals;

TEST(ViewEngineTest, TheWindowsShareOneEngineAndLetItGoOnceNoneIsShown) {
    quicktest::NoWarnings quiet;
    PanelRig p({.devices = {{"Work iPhone"}}});
    SettingsModel settingsModel(*p.bridge, QStringLiteral("1.0.0"));
    // Let go at the first turn of the event loop with nothing shown: no waiting on a clock.
    ViewEngine engine(0ms);
    PanelWindow panel(p.panel.get(), &engine);
    SettingsWindow settings(settingsModel, &engine);
    LearnWindow learn(
        *p.bridge, [] {}, &engine);
    EXPECT_FALSE(engine.loaded()) << "no engine before a view shows";

    // The panel last: it closes when another window takes the focus.
    settings.show();
    learn.show();
    panel.open(QRectF(600, 0, 22, 22));
    ASSERT_TRUE(waitFor([&] { return panel.view()->isExposed() && settings.view()->isExposed(); }));
    for (QQuickView* view : {panel.view(), settings.view(), learn.view()})
        EXPECT_EQ(view->engine(), &engine.engine());

    // While any window is shown, nothing goes.
    panel.close();
    learn.close();
    runQueued();
    engine.releaseIfIdle();
    ASSERT_TRUE(engine.loaded());
    ASSERT_NE(panel.view(), nullptr);
    ASSERT_NE(learn.view(), nullptr);

    settings.view()->close();
    EXPECT_TRUE(waitFor([&] { return !engine.loaded(); }));
    EXPECT_EQ(panel.view(), nullptr);
    EXPECT_EQ(settings.view(), nullptr);
    EXPECT_EQ(learn.view(), nullptr);

    // The panel opens again as new, over its model as it is now (which, as the panel's, sleeps while it is
    // closed).
    p.panel->setActive(false);
    p.core().togglePause(p.core().settings().devices.front());
    runQueued();
    panel.open(QRectF(600, 0, 22, 22));
    ASSERT_TRUE(waitFor([&] { return panel.view()->isExposed(); }));
    EXPECT_TRUE(engine.loaded());
    p.panel->setActive(true);
    QQuickItem* pause = quicktest::find(*panel.view(), "cardPause_0");
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(waitFor([&] {
        return pause->property("name").toString() == QStringLiteral("Resume Work iPhone");
    })) << pause->property("name").toString().toStdString();
}

} // namespace
} // namespace varnel::ui
