// The windows used with the keyboard alone: Tab reaches every control of the panel, the settings and the
// learn window's first screen, and each stop draws the focus ring in its colour, in both appearances; a menu
// closed with Escape gives the focus back to its button; the panel opened from the icon's menu starts at its
// first control.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "LearnRig.h"
#include "PanelRig.h"
#include "QuickProbe.h"
#include "ui/LearnWindow.h"
#include "ui/PanelWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

void key(QWindow& window, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QCoreApplication::sendEvent(&window, &release);
    runQueued();
}

// Whether `after` differs from `before` somewhere in the ring's colour (give or take antialiasing).
bool ringDrawn(const QImage& before, const QImage& after, const QColor& ring) {
    if (before.size() != after.size()) return false;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QColor now = after.pixelColor(x, y);
            if (now == before.pixelColor(x, y)) continue;
            if (std::abs(now.red() - ring.red()) < 24 && std::abs(now.green() - ring.green()) < 24 &&
                std::abs(now.blue() - ring.blue()) < 24)
                return true;
        }
    return false;
}

// The controls a user can reach in the window: shown, enabled and taking the focus from Tab.
std::set<QQuickItem*> reachable(QQuickWindow& view) {
    std::set<QQuickItem*> found;
    std::vector<QQuickItem*> all{view.contentItem()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (QQuickItem* child : all[i]->childItems())
            all.push_back(child);
        QQuickItem* item = all[i];
        if (item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0)
            found.insert(item);
    }
    return found;
}

// Set VARNEL_PANEL_SHOTS to a folder to keep the images of each stop.
void keep(const QImage& image, const std::string& name) {
    const QString folder = qEnvironmentVariable("VARNEL_PANEL_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(QString::fromStdString("focus-" + name + ".png")));
}

// Tabs round the window until the focus is back where it started: every reachable control is a stop, each
// stop draws the ring, and Shift+Tab goes back the same way.
void tabRound(QQuickWindow& view, const std::string& name) {
    const QColor ring = Theme::shared().palette().focusRing;
    const std::set<QQuickItem*> controls = reachable(view);
    ASSERT_FALSE(controls.empty());
    std::vector<QQuickItem*> stops;
    QImage before = view.grabWindow();
    for (std::size_t i = 0; i <= controls.size(); ++i) {
        key(view, Qt::Key_Tab);
        QQuickItem* focused = view.activeFocusItem();
        ASSERT_TRUE(focused && controls.count(focused)) << name << ": stop " << i << " is no control";
        EXPECT_TRUE(focused->property("visualFocus").toBool()) << focused->objectName().toStdString();
        const QImage after = view.grabWindow();
        EXPECT_TRUE(ringDrawn(before, after, ring))
            << name << ": no ring at " << focused->objectName().toStdString();
        keep(after, name + "-" + std::to_string(i));
        before = after;
        if (!stops.empty() && focused == stops.front()) break;
        stops.push_back(focused);
    }
    EXPECT_EQ(std::set<QQuickItem*>(stops.begin(), stops.end()), controls) << name << ": not every control";
    for (auto back = stops.rbegin(); back != stops.rend(); ++back) {
        key(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(view.activeFocusItem(), *back) << name;
    }
}

class KeyboardTest : public ::testing::TestWithParam<std::tuple<bool, const char*>> {
  protected:
    void SetUp() override {
        palette_ = Theme::shared().palette();
        Theme::shared().setPalette(Palette::forAppearance(std::get<0>(GetParam()), {}, {}));
        font_ = QGuiApplication::font();
        QFont font = font_;
        font.setFamily(QString::fromLatin1(std::get<1>(GetParam())));
        QGuiApplication::setFont(font);
    }
    void TearDown() override {
        QGuiApplication::setFont(font_);
        Theme::shared().setPalette(palette_);
    }
    std::string name(const char* window) const {
        std::string family = std::get<1>(GetParam());
        std::erase(family, ' ');
        return std::string(window) + (std::get<0>(GetParam()) ? "-dark-" : "-light-") + family;
    }

    Palette palette_;
    QFont font_;
};

TEST_P(KeyboardTest, TabReachesEveryControlAndShowsTheRing) {
    quicktest::NoWarnings quiet;
    {
        PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
        PanelWindow window(p.panel.get());
        window.openAsWindow();
        ASSERT_TRUE(waitFor([&] { return window.view()->isExposed(); }));
        runQueued();
        tabRound(*window.view(), name("panel"));
    }
    {
        PanelRig p;
        SettingsModel model(*p.bridge, QStringLiteral("2.4.0"));
        SettingsWindow window(model);
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.view()->isExposed(); }));
        runQueued();
        tabRound(*window.view(), name("settings"));
    }
    {
        learntest::LearnRig r(test::Config{.devices = learntest::twoPhones});
        LearnWindow window(*r.bridge);
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.view()->isExposed(); }));
        runQueued();
        tabRound(*window.view(), name("learn"));
    }
}

INSTANTIATE_TEST_SUITE_P(AppearancesAndFonts, KeyboardTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("DejaVu Sans", "Inter")),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                                std::get<1>(info.param);
                             std::erase(name, ' ');
                             return name;
                         });

// A menu opened from the keyboard and closed with Escape leaves the focus on its button, ring and all; the
// next Tab goes on from there.
TEST(KeyboardMenuTest, EscapeGivesTheFocusBackToTheMenusButton) {
    quicktest::NoWarnings quiet;
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    PanelWindow window(p.panel.get());
    window.open(QRectF(600, 0, 22, 22));
    QQuickView& view = *window.view();
    ASSERT_TRUE(waitFor([&] { return view.isExposed(); }));
    runQueued();
    EXPECT_EQ(view.activeFocusItem(), quicktest::find(view, "lowPowerButton"))
        << "starts at the first control";
    EXPECT_TRUE(view.activeFocusItem() && view.activeFocusItem()->property("visualFocus").toBool());
    for (const char* button : {"cardEdit_0", "locationMenu", "pauseMenu"}) {
        SCOPED_TRACE(button);
        QQuickItem* opener = quicktest::find(view, button);
        ASSERT_TRUE(opener);
        opener->forceActiveFocus(Qt::TabFocusReason);
        key(view, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return view.activeFocusItem() != opener; })) << "no menu";
        key(view, Qt::Key_Down);
        key(view, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return view.activeFocusItem() == opener; }));
        EXPECT_TRUE(opener->property("visualFocus").toBool());
        EXPECT_TRUE(window.isOpen()) << "Escape closed the menu only";
        key(view, Qt::Key_Tab);
        EXPECT_NE(view.activeFocusItem(), quicktest::find(view, "lowPowerButton")) << "Tab went on from it";
    }
}

} // namespace
} // namespace varnel::ui
