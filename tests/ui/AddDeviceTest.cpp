// The add-device section: the engine searches for candidates exactly while the section is open on screen,
// the nearby devices it lists, and adding one.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "PanelView.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// A nearby device of Apple's, advertising twice a second with a steady signal.
void nearby(PanelRig& p, int n, const std::string& name, double dbm) {
    p.rig.sim.radio.declare(
        {.id = test::deviceId(n), .name = name, .apple = true, .rssi = dbm, .every = 0.5});
}

// Lets the virtual world run, then the panel follow it.
void run(PanelRig& p, double seconds) {
    p.rig.run(seconds);
    runQueued();
}

std::vector<std::string> rows(const CandidateListModel& list) {
    std::vector<std::string> shown;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex at = list.index(row);
        const QString pairing = at.data(CandidateListModel::PairingRole).toString();
        shown.push_back(at.data(CandidateListModel::NameRole).toString().toStdString() + " | " +
                        at.data(CandidateListModel::DetailRole).toString().toStdString() +
                        (pairing.isEmpty() ? "" : " (" + pairing.toStdString() + ")") + " | " +
                        at.data(CandidateListModel::SymbolRole).toString().toStdString());
    }
    return shown;
}

TEST(AddDeviceTest, OpeningAndClosingOnScreenTurnTheSearchOnAndOff) {
    // Protection off: nothing else makes the engine scan.
    PanelRig p(test::Config{.enabled = false});
    run(p, 1);
    ASSERT_FALSE(p.rig.sim.radio.isScanning());

    p.panel->setAdding(true);
    EXPECT_TRUE(p.core().wantsDiscovery());
    EXPECT_TRUE(p.rig.sim.radio.isScanning());
    p.panel->setAdding(false);
    EXPECT_FALSE(p.core().wantsDiscovery());
    EXPECT_FALSE(p.rig.sim.radio.isScanning());
}

TEST(AddDeviceTest, LeavingTheScreenStopsTheSearchAndClosesTheSection) {
    struct Case {
        const char* what;
        std::function<void(PanelRig&)> leave;
    };
    const Case cases[] = {
        {"the panel hides", [](PanelRig& p) { p.panel->setActive(false); }},
        {"no room for another device",
         [](PanelRig& p) {
             p.core().add(
                 Discovered{test::deviceId(9), "Anna's iPad", -60, p.rig.now(), DeviceKind::ipad, true});
             runQueued();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig p(test::Config{.devices = {{"Work iPhone"}, {"Home iPhone"}}});
        p.panel->setAdding(true);
        ASSERT_TRUE(p.core().wantsDiscovery());

        c.leave(p);
        EXPECT_FALSE(p.core().wantsDiscovery());
        EXPECT_FALSE(p.panel->adding());
        // Back on screen it is closed, and searches nothing until it is opened again.
        p.panel->setActive(true);
        EXPECT_FALSE(p.core().wantsDiscovery());
    }
}

TEST(AddDeviceTest, AlreadyOpenWhenItFirstShowsItTurnsNothingOn) {
    PanelRig p;
    p.panel->setActive(false);
    p.panel->setAdding(true);
    EXPECT_FALSE(p.core().wantsDiscovery());
    p.panel->setActive(true);
    EXPECT_TRUE(p.panel->adding());
    EXPECT_FALSE(p.core().wantsDiscovery());

    // From there on it follows the section's changes.
    p.panel->setAdding(false);
    p.panel->setAdding(true);
    EXPECT_TRUE(p.core().wantsDiscovery());
}

TEST(AddDeviceTest, ListsNearbyDevicesStrongestFirstKeepingEachRow) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    AddDeviceModel& section = *p.panel->addDevice();
    CandidateListModel& list = *section.candidates();
    int resets = 0;
    QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { ++resets; });
    section.setOpen(true);
    EXPECT_TRUE(section.searching());

    nearby(p, 1, "Work iPhone", -50); // watched already
    nearby(p, 21, "Anna's Watch", -70);
    nearby(p, 22, "Living Room", -50);
    run(p, 2);
    EXPECT_EQ(rows(list),
              (std::vector<std::string>{"Living Room | Apple device \u00B7 Very close | "
                                        "dot.radiowaves.left.and.right",
                                        "Anna's Watch | Apple Watch \u00B7 Nearby | applewatch"}));
    EXPECT_FALSE(section.searching());

    // The watch comes closer than the other and moves up with its row; one gone quiet leaves the list.
    QPersistentModelIndex watch = list.index(1);
    p.rig.sim.radio.setSignal(test::deviceId(21), -45);
    run(p, 2);
    EXPECT_EQ(watch.row(), 0);
    EXPECT_EQ(watch.data(CandidateListModel::DetailRole).toString(),
              QStringLiteral("Apple Watch \u00B7 Very close"));
    p.rig.sim.radio.setInRange(test::deviceId(22), false);
    run(p, 31);
    EXPECT_EQ(rows(list),
              (std::vector<std::string>{"Anna's Watch | Apple Watch \u00B7 Very close | applewatch"}));
    EXPECT_EQ(resets, 0);
}

// A device the computer has not paired with changes its address every so often and would be lost once
// watched: its row says so. Where the stack does not tell, nothing is said.
TEST(AddDeviceTest, ACandidateNotPairedWithThisComputerSaysSo) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    AddDeviceModel& section = *p.panel->addDevice();
    section.setOpen(true);
    const std::pair<int, std::optional<bool>> devices[] = {{21, false}, {22, true}, {23, std::nullopt}};
    for (const auto& [n, paired] : devices)
        p.rig.sim.radio.declare({.id = test::deviceId(n),
                                 .name = "iPad " + std::to_string(n),
                                 .apple = true,
                                 .rssi = -50.0 - n,
                                 .every = 0.5,
                                 .paired = paired});
    run(p, 2);
    EXPECT_EQ(rows(*section.candidates()),
              (std::vector<std::string>{"iPad 21 | iPad \u00B7 Nearby (Not paired) | ipad",
                                        "iPad 22 | iPad \u00B7 Nearby | ipad",
                                        "iPad 23 | iPad \u00B7 Nearby | ipad"}));
}

TEST(AddDeviceTest, OpenSectionSearchesThenOffersWhatItFinds) {
    PanelRig p(test::Config{.enabled = false});
    PanelView v(p);
    v.click("addDeviceOpen");
    ASSERT_TRUE(waitFor([&] { return p.core().wantsDiscovery(); }));
    v.shown("addDeviceSearching");
    v.shown("addDeviceNote");

    const std::string longName = "Anna's iPhone from the office on the third floor, by the window";
    nearby(p, 21, longName, -62);
    nearby(p, 22, "Bob's iPad", -80);
    p.rig.run(1);
    QQuickItem* name = v.shown("candidateName_0");
    ASSERT_TRUE(name);
    EXPECT_FALSE(v.find("addDeviceSearching")->isVisible());
    v.shown("addDeviceNote");
    v.shown("candidateName_1");
    // The long name is shortened in its middle; the short one is whole.
    EXPECT_EQ(name->property("text").toString().toStdString(), longName);
    EXPECT_EQ(name->property("elide").toInt(), int(Qt::ElideMiddle));
    // (once the row has its final width)
    EXPECT_TRUE(waitFor([&] { return name->property("truncated").toBool(); }, 3000));
    EXPECT_FALSE(v.find("candidateName_1")->property("truncated").toBool());

    v.click("addDeviceClose");
    EXPECT_TRUE(waitFor([&] { return !p.core().wantsDiscovery(); }));
    EXPECT_FALSE(p.panel->adding());
    v.shown("addDeviceOpen");
}

TEST(AddDeviceTest, AddWatchesTheDeviceClosesTheSectionAndStopsTheSearch) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    PanelView v(p);
    v.click("addDeviceOpen");
    nearby(p, 21, "Anna's Watch", -70);
    nearby(p, 22, "Bob's iPad", -55);
    p.rig.run(1);

    v.click("candidateAdd_1");
    ASSERT_TRUE(waitFor([&] { return p.core().settings().devices.size() == 2; }));
    EXPECT_EQ(p.core().settings().devices[1].name, "Anna's Watch");
    EXPECT_EQ(p.core().settings().devices[1].kind, DeviceKind::watch);
    EXPECT_FALSE(p.core().wantsDiscovery());
    EXPECT_FALSE(p.panel->adding());
    // Its card shows above the closed section.
    QQuickItem* card = v.shown("card_1");
    QQuickItem* section = v.shown("addDeviceOpen");
    ASSERT_TRUE(card && section);
    EXPECT_LT(card->mapToScene({}).y(), section->mapToScene({}).y());
}

// Candidates of about the same strength swap rows all the time: under the pointer the rows keep their
// order, so "Add" adds the device its row shows.
TEST(AddDeviceTest, RowsHoldStillUnderThePointer) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    PanelView v(p);
    v.click("addDeviceOpen");
    nearby(p, 21, "Anna's Watch", -60);
    nearby(p, 22, "Bob's iPad", -66);
    p.rig.run(2);
    QQuickItem* first = v.shown("candidateName_0");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->property("text").toString(), QStringLiteral("Anna's Watch"));

    v.hover(first);
    ASSERT_TRUE(p.panel->addDevice()->held());
    p.rig.sim.radio.setSignal(test::deviceId(22), -45);
    nearby(p, 23, "Carl's iPhone", -40);
    run(p, 3);
    ASSERT_EQ(p.core().nearbyCandidates().front().name, "Carl's iPhone") << "the engine's order changed";
    EXPECT_EQ(rows(*p.panel->addDevice()->candidates()).size(), 3u);
    EXPECT_EQ(v.shown("candidateName_0")->property("text").toString(), QStringLiteral("Anna's Watch"));
    EXPECT_EQ(v.shown("candidateName_2")->property("text").toString(), QStringLiteral("Carl's iPhone"))
        << "a new one comes last";

    // Away from the list, strongest first again.
    v.hover(v.shown("statusTitle"));
    EXPECT_FALSE(p.panel->addDevice()->held());
    runQueued();
    EXPECT_EQ(v.shown("candidateName_0")->property("text").toString(), QStringLiteral("Carl's iPhone"));

    // "Add" on the row under the pointer adds what it shows.
    QQuickItem* add = v.shown("candidateAdd_1");
    v.hover(add);
    const QString shown = v.shown("candidateName_1")->property("text").toString();
    p.rig.sim.radio.setSignal(test::deviceId(21), -30);
    run(p, 3);
    v.click("candidateAdd_1");
    ASSERT_TRUE(waitFor([&] { return p.core().settings().devices.size() == 2; }));
    EXPECT_EQ(QString::fromStdString(p.core().settings().devices[1].name), shown);
}

TEST(AddDeviceTest, DrawsEveryStateInBothAppearances) {
    // Set VARNEL_PANEL_SHOTS to a folder to keep the images.
    const QString folder = qEnvironmentVariable("VARNEL_PANEL_SHOTS");
    const Palette light = Theme::shared().palette();
    struct Scene {
        const char* name;
        bool open;
        bool found;
    };
    for (const Scene& scene :
         {Scene{"closed", false, false}, Scene{"searching", true, false}, Scene{"found", true, true}}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.name) + (dark ? " dark" : " light"));
            Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
            PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
            if (scene.found) {
                nearby(p, 21, "Anna's Apple Watch", -52);
                nearby(p, 22, "Conference Room AirPods Pro of the Third Floor", -66);
                nearby(p, 23, "Bob's iPad", -80);
            }
            p.rig.hold({-58}, 3);
            p.panel->setActive(false);
            p.panel->setAdding(scene.open);
            p.panel->setActive(true);
            PanelView v(p);
            runQueued();
            const QImage image = v.view().grabWindow();
            ASSERT_FALSE(image.isNull());
            if (!folder.isEmpty())
                image.save(
                    QDir(folder).filePath(QStringLiteral("adddevice-%1-%2.png")
                                              .arg(QString::fromLatin1(scene.name),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
    Theme::shared().setPalette(light);
}

} // namespace
} // namespace varnel::ui
