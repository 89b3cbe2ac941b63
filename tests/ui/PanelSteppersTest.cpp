// The range and delay steppers: their texts, their steps and limits, and the Learned tag.
#include <climits>

#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// A smaller range means a stronger signal is needed, so minus raises the number (-70 to -69) and
// plus lowers it (-70 to -71).
TEST(PanelSteppersTest, RangeStepsOneDbmWithinItsLimits) {
    struct Case {
        int threshold;
        int afterMinus, afterPlus;
    };
    // Each button is held only to the limit it heads for: minus stops at -45, plus at -95. So from
    // -30 minus gives -45, but plus just takes one step to -31. The extreme integers make sure
    // that a step never overflows.
    const Case cases[] = {
        {-70, -69, -71},
        {-45, -45, -46},
        {-95, -94, -95},
        {-46, -45, -47},
        {-94, -93, -95},
        // Stored values beyond the limits: the step that leads back inside goes to the limit.
        {-30, -45, -31},
        {-120, -119, -95},
        {INT_MAX, -45, INT_MAX - 1},
        {INT_MIN, INT_MIN + 1, -95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        PanelRig p(test::Config{.threshold = c.threshold});
        RangeStepperModel& range = *p.panel->rangeStepper();
        EXPECT_EQ(range.value(), QStringLiteral("%1 dBm").arg(c.threshold));
        range.minus();
        EXPECT_EQ(p.core().mode().threshold, c.afterMinus);
        // Puts the starting value back so that plus is tried from the same place as minus; the
        // empty second argument leaves the delay alone.
        p.core().updateMode(c.threshold, std::nullopt);
        range.plus();
        EXPECT_EQ(p.core().mode().threshold, c.afterPlus);
        // Neither the steps nor the reset may touch the delay, which keeps its default of 10.
        EXPECT_EQ(p.core().mode().delay, 10);
    }
    PanelRig p;
    EXPECT_EQ(p.panel->rangeStepper()->minusHelp().toStdString(),
              "Smaller range: locks closer to the computer");
    EXPECT_EQ(p.panel->rangeStepper()->plusHelp().toStdString(),
              "Larger range: locks farther from the computer");
}

TEST(PanelSteppersTest, DelayStepsBySecondsUpToTenAndByFivesAbove) {
    struct Case {
        int delay;
        int afterMinus, afterPlus;
    };
    // The step size depends on where the step starts. Minus takes 5 above 10 and 1 from 10 down,
    // so 11 goes to 6 without stopping at 10. Plus takes 5 from 10 up, so 9 goes to 10 and 10 to
    // 15. The limits are 2 and 60: 58 goes to 60, not 63.
    const Case cases[] = {
        {2, 2, 3},
        {3, 2, 4},
        {9, 8, 10},
        {10, 9, 15},
        {11, 6, 16},
        {12, 7, 17},
        {15, 10, 20},
        {58, 53, 60},
        {60, 55, 60},
        {6, 5, 7},
        {INT_MAX, INT_MAX - 5, 60},
        {INT_MIN, 2, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        PanelRig p(test::Config{.delay = c.delay});
        DelayStepperModel& delay = *p.panel->delayStepper();
        EXPECT_EQ(delay.value(), QStringLiteral("%1s").arg(c.delay));
        delay.minus();
        EXPECT_EQ(p.core().mode().delay, c.afterMinus);
        p.core().updateMode(std::nullopt, c.delay);
        delay.plus();
        EXPECT_EQ(p.core().mode().delay, c.afterPlus);
        EXPECT_EQ(p.core().mode().threshold, -70);
    }
    PanelRig p;
    EXPECT_EQ(p.panel->delayStepper()->minusHelp().toStdString(), "Lock sooner");
    EXPECT_EQ(p.panel->delayStepper()->plusHelp().toStdString(), "Lock later");
}

TEST(PanelSteppersTest, LearnedTagShowsWhileTheRangeIsTheLearnedOne) {
    PanelRig p;
    RangeStepperModel& range = *p.panel->rangeStepper();
    EXPECT_FALSE(range.learned());
    p.core().applyLearned(-66);
    EXPECT_TRUE(range.learned());
    // The learned number is remembered beside the range in use. One step to -65 hides the tag, and
    // stepping back to -66 brings it out again without learning anew.
    range.minus();
    EXPECT_FALSE(range.learned());
    range.plus();
    EXPECT_TRUE(range.learned());
    EXPECT_EQ(range.value().toStdString(), "-66 dBm");
}

} // namespace
} // namespace varnel::ui
