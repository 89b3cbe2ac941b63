// The open panel while readings pour in: it draws once a tick, its cards tell nothing between ticks, and a
// command shows at once. Frames are counted on the virtual clock, never timed.
#include <array>

#include <QQuickWindow>
#include <gtest/gtest.h>

#include "PanelView.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// Draws the frame the window has asked for, if any, now rather than on the platform's timer: each step of
// the virtual clock then shows what it made the panel draw.
void drawDue(QQuickWindow& window) {
    QEvent due(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &due);
}

// Every notification a card sends.
void countNotifications(SignalCardModel& card, int& count) {
    auto add = [&count] { ++count; };
    for (auto signal : {&SignalCardModel::labelChanged, &SignalCardModel::kindSymbolChanged,
                        &SignalCardModel::statusTextChanged, &SignalCardModel::signalTextChanged,
                        &SignalCardModel::colorChanged, &SignalCardModel::pausedChanged,
                        &SignalCardModel::pauseNameChanged, &SignalCardModel::chartChanged})
        QObject::connect(&card, signal, add);
}

TEST(PanelFramesTest, TheOpenPanelDrawsOnceATickWhileReadingsPourIn) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"},
                                        {"Apple Watch", false, "", "watch"},
                                        {"AirPods Pro", false, "", "airpods"}}});
    p.rig.run(0.5);
    p.rig.hold({-60, -62, -64}, 8);
    PanelView v(p);
    runQueued();
    drawDue(v.view());

    int frames = 0;
    QObject::connect(&v.view(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    std::array<int, 3> notified{};
    for (int i = 0; i < 3; ++i)
        countNotifications(*p.panel->cards()->card(i), notified[std::size_t(i)]);

    // Ten readings a second from each device, every one of them moving its median, for 20 ticks.
    const long firstTick = p.core().tickCount();
    int step = 0;
    while (p.core().tickCount() < firstTick + 20) {
        const long tick = p.core().tickCount();
        const std::array<int, 3> before = notified;
        const int framesBefore = frames;
        for (int d = 1; d <= 3; ++d)
            p.rig.record(d, -58 - d - (step * 7 + d) % 9);
        ++step;
        p.rig.run(0.1);
        runQueued();
        drawDue(v.view());
        if (p.core().tickCount() != tick) continue;
        SCOPED_TRACE("reading " + std::to_string(step) + " between ticks");
        EXPECT_EQ(notified, before);
        EXPECT_EQ(frames, framesBefore);
    }
    EXPECT_GE(step, 190);
    EXPECT_LE(frames, 20);
    // Every tick moves the charts and the figures.
    EXPECT_GE(frames, 19);

    // A command shows without waiting for the tick.
    const long tick = p.core().tickCount();
    const int framesBefore = frames;
    SignalCardModel& phone = *p.panel->cards()->card(0);
    phone.togglePause();
    runQueued();
    drawDue(v.view());
    EXPECT_EQ(p.core().tickCount(), tick);
    EXPECT_TRUE(phone.paused());
    EXPECT_EQ(phone.statusText().toStdString(), "Paused");
    EXPECT_GT(frames, framesBefore);
}

} // namespace
} // namespace varnel::ui
