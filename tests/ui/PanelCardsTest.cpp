// The signal cards: which samples a chart draws and where, what a card says and in which colour, its
// menus, and the list of cards following the watched devices.
#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui {
namespace {

using namespace paneltest;
using History = std::deque<std::optional<int>>;

// `count` samples, oldest first: sample i is -40 - i % 50, missing where `gaps` says.
History history(int count, std::vector<int> gaps = {}) {
    // Values fall from -40 to -89 and start again every 50 samples, so sample 120 would be -60,
    // 121 is -61 and 298 is -88. The chart cases below rest on this arithmetic.
    History h;
    for (int i = 0; i < count; ++i)
        h.push_back(std::find(gaps.begin(), gaps.end(), i) != gaps.end() ? std::nullopt
                                                                         : std::optional<int>(-40 - i % 50));
    return h;
}

// The newest sample belongs to the last column, so with 180 columns and 50 samples, sample 0 lands
// at x = 180 - 50 = 130. A missing sample yields no point but still takes up its column.
TEST(PanelCardsTest, ChartKeepsTheNewestSamplesRightAlignedAndSkipsGaps) {
    struct Case {
        const char* what;
        History samples;
        std::size_t points;
        std::optional<ChartPoint> first, last;
    };
    // With samples 0, 20 and 49 missing out of 50, 47 points remain, running from sample 1 at x =
    // 131 to sample 48 at x = 178. In the last case 300 - 180 = 120 samples drop off the front and
    // 3 of the kept ones are missing, which leaves 177.
    const Case cases[] = {
        {"none", {}, 0, std::nullopt, std::nullopt},
        {"50", history(50), 50, ChartPoint{130, -40}, ChartPoint{179, -89}},
        {"50 with gaps at both ends", history(50, {0, 20, 49}), 47, ChartPoint{131, -41},
         ChartPoint{178, -88}},
        // Samples 120 ... 299 are kept; 120 and 299 are missing.
        {"300 with gaps", history(300, {120, 200, 299}), 177, ChartPoint{1, -61}, ChartPoint{178, -88}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ChartPoint> points = chartPoints(c.samples, 180);
        // The count has to stop the test when it is wrong, because front() and back() below are
        // undefined on an empty vector.
        ASSERT_EQ(points.size(), c.points);
        if (c.first) {
            EXPECT_EQ(points.front(), *c.first);
        }
        if (c.last) {
            EXPECT_EQ(points.back(), *c.last);
        }
        // Each x must be strictly greater than the one before, so two samples never share a
        // column. Starting at 1 lets the empty case pass through without a comparison.
        for (std::size_t i = 1; i < points.size(); ++i)
            EXPECT_LT(points[i - 1].x, points[i].x);
    }
}

// A path's points, "M 0 15 L 1 15": a move starts each stretch.
std::string drawn(const QPainterPath& path) {
    // QString::number writes whole doubles without a decimal part, which is why the expected texts
    // can say 15 and not 15.0.
    std::string text;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!text.empty()) text += ' ';
        text += (e.isMoveTo() ? "M " : "L ") + QString::number(e.x).toStdString() + ' ' +
                QString::number(e.y).toStdString();
    }
    return text;
}

TEST(PanelCardsTest, ChartScaleIsFixedAndClipsValuesOutsideIt) {
    // The sizes make one column and one dBm each one unit: 180 columns span 179 units from first
    // to last, and the 65 units of height cover -35 at the top to -100 at the bottom. So y is -35
    // minus the reading, and -70 gives 35.
    const ChartScale scale(180, QSizeF(179, 65));
    EXPECT_DOUBLE_EQ(scale.x(0), 0);
    EXPECT_DOUBLE_EQ(scale.x(179), 179);
    struct Case {
        int dbm;
        double y;
    };
    // The last two readings lie outside the range on either side and stick to the nearer edge: -20
    // to the top at 0, -126 to the bottom at 65.
    for (const Case& c : {Case{-35, 0}, Case{-100, 65}, Case{-70, 35}, Case{-20, 0}, Case{-126, 65}}) {
        SCOPED_TRACE(c.dbm);
        EXPECT_DOUBLE_EQ(scale.y(c.dbm), c.y);
    }
    const std::vector<ChartPoint> points = {{177, -50}, {178, -120}, {179, -30}};
    EXPECT_EQ(drawn(scale.line(points)), "M 177 15 L 178 65 L 179 0");
    // The area closes back to where it started.
    EXPECT_EQ(drawn(scale.area(points)), "M 177 65 L 177 15 L 178 65 L 179 0 L 179 65 L 177 65");
    // One point has nothing to be joined to, so the path stays empty and does not hold a lone
    // move.
    EXPECT_EQ(drawn(scale.line({{179, -50}})), "");
    // A gap breaks the line and the area: nothing is drawn across a time without readings, and a lone
    // sample between gaps draws nothing.
    const std::vector<ChartPoint> gaps = {{0, -50}, {1, -50}, {5, -120}, {8, -30}, {9, -30}};
    // Columns 1 to 5 and 5 to 8 are not neighbours, so the points split into the stretches 0-1, 5
    // and 8-9. The middle one has a single sample and vanishes.
    EXPECT_EQ(drawn(scale.line(gaps)), "M 0 15 L 1 15 M 8 0 L 9 0");
    EXPECT_EQ(drawn(scale.area(gaps)), "M 0 65 L 0 15 L 1 15 L 1 65 L 0 65 M 8 65 L 8 0 L 9 0 L 9 65 L 8 65");
    EXPECT_EQ(drawn(scale.rule(-70)), "M 0 35 L 179 35");
}

TEST(PanelCardsTest, CardDrawsTheEngineHistoryAgainstTheCurrentThreshold) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}, .threshold = -70});
    SignalCardModel& card = *p.panel->cards()->card(0);
    int redraws = 0;
    // The counter is connected before any reading arrives, so it sees each redraw the card asks
    // for from the start.
    QObject::connect(&card, &SignalCardModel::chartChanged, [&] { ++redraws; });
    EXPECT_TRUE(card.points().empty());
    EXPECT_EQ(card.threshold(), -70);
    EXPECT_EQ(card.signalText().toStdString(), "\u2013 dBm");

    p.rig.run(0.5);
    p.rig.hold({-61}, 10);
    // Changes reach the card through queued calls. Ten seconds of readings pile up behind this one
    // run, and the card answers them with a single chartChanged.
    runQueued();
    const std::vector<ChartPoint> points = card.points();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back(), (ChartPoint{179, -61}));
    EXPECT_EQ(card.signalText().toStdString(), "-61 dBm");
    EXPECT_EQ(redraws, 1);

    // Plus extends the range, which lowers the threshold by one, from -70 to -71. No new reading
    // comes in, so the second redraw is due to the threshold alone.
    p.panel->rangeStepper()->plus();
    runQueued();
    EXPECT_EQ(card.threshold(), -71);
    EXPECT_EQ(redraws, 2);
}

TEST(PanelCardsTest, CardTextsAndColourFollowTheDeviceStatus) {
    const Palette& palette = Theme::shared().palette();
    struct Case {
        const char* what;
        test::Config config;
        std::function<void(test::Rig&)> play;
        const char* status;
        QColor colour;
    };
    // The custom name must win over "Work iPhone", and the symbol must come from the kind, not
    // from the name. The paused case is called "Work" outright, so the same label check fits all
    // the cases.
    const std::vector<test::Watched> phone = {{"Work iPhone", false, R"("customName":"Work")", "watch"}};
    const Case cases[] = {
        {"near",
         {.devices = phone},
         [](test::Rig& rig) {
             rig.run(0.5);
             rig.hold({-60}, 8);
         },
         "Near",
         palette.green},
        {"leaving",
         {.devices = phone},
         [](test::Rig& rig) {
             // Eight seconds at -60 make the phone near first. One second at -90 is then enough to
             // start the countdown, whose text is read while it still says 10s.
             rig.run(0.5);
             rig.hold({-60}, 8);
             rig.hold({-90}, 1);
         },
         "Leaving 10s",
         palette.orange},
        {"not found", {.devices = phone}, [](test::Rig& rig) { rig.run(40); }, "Not found", palette.grey},
        {"paused",
         {.devices = {{"Work", true, "", "watch"}}},
         [](test::Rig&) {},
         "Paused",
         palette.secondary},
        {"protection off", {.devices = phone, .enabled = false}, [](test::Rig&) {}, "Off", palette.secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own rig, so readings and settings from one cannot carry over into the
        // next.
        PanelRig p(c.config);
        c.play(p.rig);
        runQueued();
        const SignalCardModel& card = *p.panel->cards()->card(0);
        EXPECT_EQ(card.label().toStdString(), "Work");
        EXPECT_EQ(card.kindSymbol().toStdString(), "applewatch");
        EXPECT_EQ(card.statusText().toStdString(), c.status);
        EXPECT_EQ(card.color(), c.colour);
    }
}

std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> all;
    for (const MenuEntry& e : entries)
        all.push_back(e.separator ? "---" : e.label.toStdString() + (e.destructive ? " (destructive)" : ""));
    return all;
}

TEST(PanelCardsTest, PauseButtonAndMenusFollowThePausedState) {
    using Lines = std::vector<std::string>;
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    SignalCardModel& card = *p.panel->cards()->card(0);
    // The edit menu has no pause row, unlike the context menu checked below. The separator is an
    // entry too, so Remove has index 2 here and index 3 there.
    EXPECT_EQ(labels(card.editMenu()->entries()), (Lines{"Rename\u2026", "---", "Remove (destructive)"}));

    struct State {
        bool paused;
        const char* symbol;
        const char* help;
        double opacity;
        Lines context;
    };
    const State watched{
        false, "pause.fill", "Pause watching", 1.0, {"Rename\u2026", "Pause", "---", "Remove"}};
    const State paused{
        true, "play.fill", "Resume watching", 0.35, {"Rename\u2026", "Resume", "---", "Remove"}};
    // Each pass checks the card first and toggles it last, which sets up the state the next pass
    // expects. Three passes therefore cover both pausing and resuming.
    for (const State& s : {watched, paused, watched}) {
        SCOPED_TRACE(s.paused);
        EXPECT_EQ(p.core().settings().devices[0].paused, s.paused);
        EXPECT_EQ(card.pauseSymbol().toStdString(), s.symbol);
        EXPECT_EQ(card.pauseHelp().toStdString(), s.help);
        EXPECT_DOUBLE_EQ(card.chartOpacity(), s.opacity);
        EXPECT_EQ(labels(card.contextMenu()->entries()), s.context);
        card.togglePause();
        runQueued();
    }
}

TEST(PanelCardsTest, CardMenusRenameAndRemoveTheDevice) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}, {"Desk iPad"}}});
    SignalCardModel& first = *p.panel->cards()->card(0);
    // The answer has to be queued before the rename is triggered, because the command asks the
    // prompt for the new name.
    p.rig.sim.prompt.queue("Phone");
    first.contextMenu()->trigger(0);
    runQueued();
    EXPECT_EQ(first.label().toStdString(), "Phone");

    first.editMenu()->trigger(2);
    runQueued();
    // The size is asserted first, since devices[0] on an empty list would be undefined.
    ASSERT_EQ(p.core().settings().devices.size(), 1u);
    EXPECT_EQ(p.core().settings().devices[0].name, "Desk iPad");
    EXPECT_EQ(p.panel->cards()->rowCount(), 1);
}

TEST(PanelCardsTest, RowsComeAndGoWithTheDevicesAndCardsStayTheirDevices) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}, {"Desk iPad"}}});
    SignalCardListModel& cards = *p.panel->cards();
    // The pointer is kept to prove identity later: after the phone in front of it is removed, row
    // 0 must hold this very object, not a new card for the same device.
    SignalCardModel* ipad = cards.card(1);
    std::vector<int> inserted, removed; // first rows
    int resets = 0;
    QObject::connect(&cards, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int row, int) { inserted.push_back(row); });
    QObject::connect(&cards, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int row, int) { removed.push_back(row); });
    QObject::connect(&cards, &QAbstractItemModel::modelReset, [&] { ++resets; });

    p.core().add(Discovered{.id = test::deviceId(3),
                            .name = "Watch",
                            .rssi = -60,
                            .lastSeen = p.rig.now(),
                            .kind = DeviceKind::watch,
                            .isApple = true});
    runQueued();
    EXPECT_EQ(inserted, std::vector<int>{2});
    EXPECT_EQ(cards.card(2)->label().toStdString(), "Watch");
    // Three watched devices fill the panel, so no more can be added until one goes.
    EXPECT_FALSE(p.panel->canAddDevice());

    p.core().remove(p.core().settings().devices[0]);
    runQueued();
    EXPECT_EQ(removed, std::vector<int>{0});
    EXPECT_EQ(cards.rowCount(), 2);
    EXPECT_EQ(cards.card(0), ipad);
    EXPECT_TRUE(p.panel->canAddDevice());
    // A reset would make an attached view rebuild its delegates, so changes must be reported row
    // by row.
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace varnel::ui
