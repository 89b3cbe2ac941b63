// The panel keeps its fixed width whatever it shows: long names, a paused title, the desktop's font or
// the images' font, a 12- or 24-hour clock. Every drawn item stays inside it and no two texts overlap,
// with the panel alone and with each of its menus open.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "Fit.h"
#include "PanelView.h"

namespace varnel::ui {
namespace {

using namespace paneltest;
using namespace fittest;

const std::string fortyChars[] = {
    "Anna Lindqvist-Bergström's iPhone 15 Pro", // 40 characters each, the ends telling them apart
    "Anna Lindqvist-Bergström's iPhone 12 mini",
    "Anna Lindqvist-Bergström's Apple Watch 9",
};
const char* longLocation = "Grandmother's summer house by the old lake";

bool inPopup(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return true;
    return false;
}

// The menu showing in the window's overlay, if any.
QQuickItem* openMenu(QQuickWindow& view) {
    for (QQuickItem* layer : view.contentItem()->childItems())
        for (QQuickItem* item : layer->childItems())
            if (item->inherits("QQuickPopupItem") && item->isVisible()) return item;
    return nullptr;
}

// Every drawn text and control inside the panel, and no two texts over each other; with a menu open, the
// menu's own items only (the panel under it is covered).
void expectFitted(QQuickWindow& view, bool menuOpen) {
    EXPECT_EQ(view.width(), 320);
    expectInsideAndApart(view, [&](QQuickItem* item) { return !menuOpen || inPopup(item); });
}

// Two phones and a watch of one person's, in a far-away location, with an update pending.
std::unique_ptr<PanelRig> busy(const char*) {
    auto p = std::make_unique<PanelRig>(
        test::Config{.devices = {{fortyChars[0]}, {fortyChars[1]}, {fortyChars[2], true, "", "watch"}}});
    p->rig.sim.prompt.queue(longLocation);
    p->core().addLocation();
    p->core().setUpdateAvailable("2.1");
    p->rig.run(0.5);
    for (int s = 0; s < 20; ++s) {
        p->rig.record(1, -56 - s % 9);
        p->rig.record(2, -88 + s % 5);
        p->rig.run(1);
    }
    return p;
}

// Paused until 10:33, with a long-named device nearby offered for adding.
std::unique_ptr<PanelRig> paused(const char* clock) {
    auto p = std::make_unique<PanelRig>(test::Config{.devices = {{fortyChars[0]}}, .location = longLocation});
    p->rig.sim.locale.pattern = clock;
    p->core().pause(5580);
    return p;
}

// Set VARNEL_PANEL_SHOTS to a folder to keep the images.
void keep(QQuickWindow& view, const std::string& name) {
    const QString folder = qEnvironmentVariable("VARNEL_PANEL_SHOTS");
    if (folder.isEmpty()) return;
    const std::string file = "fit-" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                             "-" + name + ".png";
    view.grabWindow().save(QDir(folder).filePath(QString::fromStdString(file).replace(u'/', u'_')));
}

// A font family, and the short time's pattern.
class PanelFitTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {
  protected:
    void SetUp() override {
        font_ = QGuiApplication::font();
        QFont font = font_;
        font.setFamily(QString::fromLatin1(std::get<0>(GetParam())));
        QGuiApplication::setFont(font);
    }
    void TearDown() override { QGuiApplication::setFont(font_); }
    QFont font_;
};

TEST_P(PanelFitTest, EverythingStaysInsideThePanel) {
    struct Scene {
        const char* name;
        std::unique_ptr<PanelRig> (*make)(const char* clock);
        std::vector<const char*> menus;
    };
    const Scene scenes[] = {
        {"busy", busy, {"locationMenu", "cardEdit_0", "cardEdit_2", "pauseMenu"}},
        {"paused", paused, {"pauseMenu", "locationMenu", "cardEdit_0"}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        std::unique_ptr<PanelRig> p = scene.make(std::get<1>(GetParam()));
        runQueued();
        PanelView v(*p);
        if (std::string(scene.name) == "paused") {
            v.click("addDeviceOpen");
            p->rig.sim.radio.declare({.id = test::deviceId(21),
                                      .name = "Bob Andersson-Lindqvist's iPad Pro (M2)",
                                      .apple = true,
                                      .rssi = -50,
                                      .every = 0.5,
                                      .paired = false});
            p->rig.run(2);
            v.shown("candidateName_0");
            v.shown("candidatePairing_0");
            QQuickItem* section = v.find("addDeviceSection");
            ASSERT_TRUE(waitFor([&] { return section->opacity() == 1; }));
        }
        runQueued();
        expectFitted(v.view(), false);
        keep(v.view(), scene.name);
        EXPECT_FALSE(v.find("statusTitle")->property("truncated").toBool())
            << v.find("statusTitle")->property("text").toString().toStdString();
        // Each card's name keeps at least half its row (all it needs when shorter), and its status shows
        // whole.
        for (int i = 0; QQuickItem* name = v.find(("cardName_" + std::to_string(i)).c_str()); ++i) {
            const QQuickItem* card = v.find(("card_" + std::to_string(i)).c_str());
            const QQuickItem* status = v.find(("cardStatus_" + std::to_string(i)).c_str());
            ASSERT_TRUE(card && status);
            EXPECT_GE(name->width() + 0.5, std::min(name->implicitWidth(), (card->width() - 20) / 2)) << i;
            EXPECT_GE(status->width(), status->implicitWidth()) << i;
        }
        if (QQuickItem* pairing = v.find("candidatePairing_0")) {
            EXPECT_GE(pairing->width(), pairing->implicitWidth()) << "\"Not paired\" whole";
        }
        for (const char* menu : scene.menus) {
            SCOPED_TRACE(menu);
            v.click(menu);
            ASSERT_TRUE(waitFor([&] { return openMenu(v.view()) && openMenu(v.view())->opacity() == 1; }));
            runQueued();
            expectFitted(v.view(), true);
            keep(v.view(), std::string(scene.name) + "-" + menu);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&v.view(), &escape);
            ASSERT_TRUE(waitFor([&] { return !openMenu(v.view()); }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontsAndClocks, PanelFitTest,
                         ::testing::Combine(::testing::Values("DejaVu Sans", "Inter"),
                                            ::testing::Values("HH:mm AM", "HH:mm")),
                         [](const auto& info) {
                             std::string name =
                                 std::string(std::get<0>(info.param)) +
                                 (std::string(std::get<1>(info.param)).ends_with("AM") ? "_12h" : "_24h");
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace varnel::ui
