// The learn window's model: which screen shows as the walk goes, what each screen says, and what its
// buttons do to the engine and the window.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "LearnRig.h"

namespace varnel::ui {
namespace {

using namespace learntest;

// Runs the learn window's model against an engine on simulated time and checks what it shows and
// what it makes the engine do. Each test builds a LearnRig, starts a walk through the model or the
// core, moves the clock with run or hold, then reads the model. The screen follows the engine at
// once, while runQueued has to deliver the changed signals before they can be counted. A walk ends
// after 180 seconds, so 181 take it past its end. The suggestions expected here lie 6 dB under the
// weakest reading: -76 gives -82.
std::string text(const QString& s) {
    return s.toStdString();
}

TEST(LearnModelTest, FirstStepNamesTheActiveDevices) {
    struct Case {
        std::vector<test::Watched> devices;
        const char* step;
        bool canStart;
    };
    // The second member of a device takes it out of the walk: with B marked true, the sentence
    // names A and C alone. The third adds settings to the device, and its custom name wins, so
    // Watch is called Wrist.
    const Case cases[] = {
        {{}, "Keep your devices on you.", false},
        {{{"Work iPhone", true}}, "Keep your devices on you.", false},
        {{{"Work iPhone"}}, "Keep your Work iPhone on you.", true},
        {{{"Work iPhone"}, {"Watch", false, R"("customName":"Wrist")"}},
         "Keep your Work iPhone and Wrist on you.",
         true},
        {{{"A"}, {"B"}, {"C"}}, "Keep your A, B and C on you.", true},
        {{{"A"}, {"B", true}, {"C"}}, "Keep your A and C on you.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        LearnRig l(test::Config{.devices = c.devices});
        const QStringList steps = l.model->stepTexts();
        // An ASSERT, because the lines below index into the list and a shorter one would be read
        // past its end.
        ASSERT_EQ(steps.size(), 3);
        EXPECT_EQ(text(steps[0]), c.step);
        EXPECT_EQ(text(steps[2]), "Takes 3 minutes. Your computer won't lock while it learns.");
        EXPECT_EQ(l.model->canStart(), c.canStart);
        // Without a device to listen to, neither the button nor Return starts a walk.
        l.model->defaultKey();
        EXPECT_EQ(l.core().learn().has_value(), c.canStart);
    }
}

TEST(LearnModelTest, CountdownRoundsUpAndNeverGoesBelowZero) {
    struct Case {
        double remaining;
        const char* shown;
    };
    // The seconds are rounded up before they are split into minutes: 59.2 becomes 60 and shows
    // 1:00, and 0.4 still shows 0:01, so 0:00 appears when nothing is left. Negative values and
    // NaN end at 0:00 too.
    for (const Case& c :
         {Case{180, "3:00"}, Case{179.01, "3:00"}, Case{59.2, "1:00"}, Case{59.0, "0:59"}, Case{0.4, "0:01"},
          Case{0, "0:00"}, Case{-3, "0:00"}, Case{std::numeric_limits<double>::quiet_NaN(), "0:00"}}) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(text(countdownText(c.remaining)), c.shown);
    }
}

TEST(LearnModelTest, RecordingScreenFollowsTheClock) {
    LearnRig l(test::Config{.devices = twoPhones});
    EXPECT_EQ(l.model->screen(), LearnModel::Intro);
    l.model->start();
    EXPECT_EQ(l.model->screen(), LearnModel::Recording);
    // The clock has not moved since start(), so the full 180 seconds remain.
    EXPECT_EQ(text(l.model->countdown()), "3:00");
    EXPECT_EQ(l.model->progress(), 0.0);

    // Each tick of the walk reaches the view.
    int changed = 0;
    QObject::connect(l.model.get(), &LearnModel::changed, [&] { ++changed; });
    struct Step {
        double run;
        const char* countdown;
        double progress;
        bool canFinish;
    };
    // The steps add up to 44.5, 45.5 and 90.2 seconds. At 44.5 there are 135.5 left, rounded up to
    // 136, or 2:16, and Finish is half a second short of its 45. The last step stops between two
    // ticks, so countdown and progress must come from the clock and not from the latest tick: 89.8
    // left shows 1:30.
    for (const Step& s : {Step{44.5, "2:16", 44.5 / 180, false}, Step{1, "2:15", 45.5 / 180, true},
                          Step{44.7, "1:30", 90.2 / 180, true}}) {
        SCOPED_TRACE(s.countdown);
        const int before = changed;
        l.rig.run(s.run);
        runQueued();
        // One change per step is enough; how many arrive for the ticks in between is left open.
        EXPECT_GT(changed, before);
        EXPECT_EQ(text(l.model->countdown()), s.countdown);
        EXPECT_NEAR(l.model->progress(), s.progress, 1e-6);
        EXPECT_EQ(l.model->canFinish(), s.canFinish);
        EXPECT_EQ(text(l.model->finishHelp()),
                  s.canFinish ? "End the walk now and see the result" : "Available after 45 seconds");
    }
}

TEST(LearnModelTest, LiveTableShowsEachDeviceNowAndAtItsWeakest) {
    LearnRig l(test::Config{.devices = twoPhones});
    l.model->start();
    auto rows = l.model->rows()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text(rows[0].symbol), "iphone");
    EXPECT_EQ(text(rows[0].label), "Work iPhone");
    // The en dash stands for a device without a reading so far.
    EXPECT_EQ(text(rows[0].now), "\u2013");
    EXPECT_EQ(text(rows[0].weakest), "\u2013");

    // The first phone walks from -60 to -72; the second is never heard.
    l.rig.hold({-60}, 5);
    l.rig.hold({-72}, 5);
    l.rig.hold({-65}, 5);
    runQueued();
    rows = l.model->rows()->rows();
    EXPECT_EQ(text(rows[0].now), "-65 dBm");
    // The weakest reading is kept when the signal recovers: now is back at -65, but the -72 from
    // the middle of the walk stays.
    EXPECT_EQ(text(rows[0].weakest), "-72 dBm");
    EXPECT_EQ(text(rows[1].now), "\u2013");
    EXPECT_EQ(text(rows[1].weakest), "\u2013");
    EXPECT_EQ(l.model->rows()->rowCount(), 2);

    // A paused device leaves the table.
    l.core().togglePause(l.core().settings().devices[1]);
    runQueued();
    EXPECT_EQ(l.model->rows()->rowCount(), 1);
}

TEST(LearnModelTest, WalkEndsOnTheResultOrOnNotHeard) {
    struct Case {
        const char* what;
        std::vector<std::optional<int>> heard;
        LearnModel::Screen screen;
        const char *first, *second;
        const char* suggested;
        const char* apply;
    };
    // A silent device does not count towards the suggestion: with -60 and nothing heard it is -60
    // - 6 = -66. With no reading at all there is no suggestion, and both texts are empty.
    const Case cases[] = {
        {"both heard",
         {-60, -76},
         LearnModel::Result,
         "down to -60 dBm",
         "down to -76 dBm",
         "-82 dBm",
         "Use -82 dBm"},
        {"one heard",
         {-60, std::nullopt},
         LearnModel::Result,
         "down to -60 dBm",
         "not heard",
         "-66 dBm",
         "Use -66 dBm"},
        {"none heard", {std::nullopt, std::nullopt}, LearnModel::NotHeard, "not heard", "not heard", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The range in use, -70, differs from the suggestions of the cases, so showing one in
        // place of the other would fail.
        LearnRig l(test::Config{.devices = twoPhones, .threshold = -70});
        l.walk(c.heard);
        runQueued();
        ASSERT_TRUE(l.rig.saw("> learn done"));
        EXPECT_EQ(l.model->screen(), c.screen);
        // The clock stands at 181 seconds, one past the end, and both values stop at their limits.
        EXPECT_EQ(text(l.model->countdown()), "0:00");
        EXPECT_EQ(l.model->progress(), 1.0);
        const auto rows = l.model->rows()->rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(text(rows[0].result), c.first);
        EXPECT_EQ(text(rows[1].result), c.second);
        EXPECT_EQ(text(l.model->currentText()), "-70 dBm");
        EXPECT_EQ(text(l.model->suggestedText()), c.suggested);
        EXPECT_EQ(text(l.model->applyText()), c.apply);
        // More than 45 seconds have passed, but a walk that is over cannot be finished again.
        EXPECT_FALSE(l.model->canFinish());
    }
}

TEST(LearnModelTest, ButtonsRunTheirCommandsAndCloseTheWindowWhereTheySay) {
    LearnRig l(test::Config{.devices = twoPhones, .threshold = -70});

    // Intro: Cancel only closes; buttons of other screens do nothing.
    for (auto other : {&LearnModel::finishNow, &LearnModel::discard, &LearnModel::apply, &LearnModel::close,
                       &LearnModel::tryAgain})
        (l.model.get()->*other)();
    EXPECT_FALSE(l.core().learn());
    l.model->cancel();
    // Exactly 1, which also shows that close, apply and discard in the loop above closed nothing
    // on the intro.
    EXPECT_EQ(l.closed, 1);
    EXPECT_FALSE(l.rig.saw("Learn range cancelled"));

    // The walk: Cancel ends it and the window stays; Finish Now only once 45 seconds have passed.
    l.model->start();
    l.model->cancel();
    EXPECT_FALSE(l.core().learn());
    EXPECT_EQ(l.closed, 1);
    EXPECT_EQ(l.rig.count("Learn range cancelled"), 1);
    l.model->start();
    // 44 seconds is one short of what Finish Now needs, so the call below must leave the walk
    // running; the 2 seconds after it bring the walk to 46.
    l.rig.hold({-60, -64}, 44);
    l.model->finishNow();
    EXPECT_FALSE(l.core().learn()->finished);
    l.rig.hold({-60, -64}, 2);
    l.model->finishNow();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_FALSE(l.rig.saw("> learn done")) << "finishing early does not chime";

    // Discard ends the walk once and closes.
    l.model->discard();
    EXPECT_FALSE(l.core().learn());
    EXPECT_EQ(l.closed, 2);
    // The first cancel was the button on the walk, the second is this discard of a finished walk.
    EXPECT_EQ(l.rig.count("Learn range cancelled"), 2);

    // Apply stores the suggestion in the walk's location and closes.
    l.model->start();
    // 46 seconds are enough for finishNow, and the weakest reading, -64, gives the -70 applied
    // below.
    l.rig.hold({-60, -64}, 46);
    l.model->finishNow();
    l.model->apply();
    EXPECT_FALSE(l.core().learn());
    EXPECT_EQ(l.closed, 3);
    EXPECT_EQ(l.core().mode().threshold, -70);
    EXPECT_EQ(l.core().mode().learned, -70);
    EXPECT_TRUE(l.rig.saw("Learn range applied: -70 dBm for Office"));
    EXPECT_EQ(l.rig.count("Learn range cancelled"), 2);

    // Not heard: Try Again starts afresh, Close ends the walk and closes.
    l.walk({std::nullopt, std::nullopt});
    ASSERT_EQ(l.model->screen(), LearnModel::NotHeard);
    l.model->tryAgain();
    EXPECT_EQ(l.model->screen(), LearnModel::Recording);
    // Uses hold and not walk, because tryAgain has already started the recording and walk would
    // start another.
    l.rig.hold({std::nullopt, std::nullopt}, 181);
    ASSERT_EQ(l.model->screen(), LearnModel::NotHeard);
    l.model->close();
    EXPECT_FALSE(l.core().learn());
    EXPECT_EQ(l.closed, 4);
    // The third is from close; neither apply nor tryAgain added one.
    EXPECT_EQ(l.rig.count("Learn range cancelled"), 3);
}

// Stepping changes the range shown large, which is the one applied; it is called the suggestion only while it
// is. A range beside the suggestion is used, and the suggestion stays the location's learned one.
TEST(LearnModelTest, TheRangeShownLargeIsTheOneApplied) {
    LearnRig l(test::Config{.devices = twoPhones, .threshold = -70});
    l.walk({-60, -76});
    runQueued();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    struct Step {
        void (PickedRangeModel::*step)();
        const char *shown, *caption;
    };
    // Each step goes on from the one before, starting at -82. Plus widens the range, to a weaker
    // signal, so the number falls to -83; two times minus then leads over -82 to -81. Back on -82
    // the caption is Suggested again, however the user got there.
    for (const Step& s : {Step{&PickedRangeModel::plus, "-83 dBm", "Your choice (suggested -82)"},
                          Step{&PickedRangeModel::minus, "-82 dBm", "Suggested"},
                          Step{&PickedRangeModel::minus, "-81 dBm", "Your choice (suggested -82)"}}) {
        SCOPED_TRACE(s.shown);
        (l.model->pick()->*s.step)();
        EXPECT_EQ(text(l.model->suggestedText()), s.shown);
        EXPECT_EQ(text(l.model->suggestedCaption()), s.caption);
        EXPECT_EQ(text(l.model->applyText()), "Use " + std::string(s.shown));
    }
    EXPECT_EQ(text(l.model->currentText()), "-70 dBm");
    EXPECT_TRUE(l.model->defaultKey());
    EXPECT_EQ(l.core().mode().threshold, -81);
    EXPECT_EQ(l.core().mode().learned, -82);
}

TEST(LearnModelTest, KeysPressTheScreensCancelAndDefaultButtons) {
    LearnRig l(test::Config{.devices = twoPhones});
    // The result tells whether the key had a button to press on the current screen.
    EXPECT_TRUE(l.model->defaultKey());
    EXPECT_EQ(l.model->screen(), LearnModel::Recording);
    EXPECT_FALSE(l.model->defaultKey()) << "the walk has no default button";
    EXPECT_TRUE(l.model->cancelKey());
    EXPECT_EQ(l.model->screen(), LearnModel::Intro);
    // The first cancelKey ended the walk and went back to the intro; this second one closes the
    // window, so closed is 1 and not 2.
    EXPECT_TRUE(l.model->cancelKey());
    EXPECT_EQ(l.closed, 1);

    l.walk({-60, -62});
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_FALSE(l.model->cancelKey()) << "the result has no cancel button";
    // The refused key must leave the finished walk in place, so that it can still be applied.
    EXPECT_TRUE(l.core().learn());
    EXPECT_TRUE(l.model->defaultKey());
    EXPECT_FALSE(l.core().learn());
    EXPECT_EQ(l.core().mode().threshold, -68);
    EXPECT_EQ(l.closed, 2);
}

TEST(LearnModelTest, HiddenModelPassesNoChangesOnUntilShownAgain) {
    LearnRig l(test::Config{.devices = twoPhones});
    int changed = 0;
    QObject::connect(l.model.get(), &LearnModel::changed, [&] { ++changed; });
    // Hidden before the walk starts, so neither the start nor the ticks of the 3 seconds may come
    // through.
    l.model->setActive(false);
    l.core().startLearning();
    l.rig.run(3);
    runQueued();
    EXPECT_EQ(changed, 0);
    l.model->setActive(true);
    // A single change, sent from setActive itself without runQueued, brings the view up to date
    // however much happened while hidden.
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace varnel::ui
