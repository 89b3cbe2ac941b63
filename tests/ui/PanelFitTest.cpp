// The panel keeps its fixed width whatever it shows: long names, a paused title, the desktop's font or
// the images' font, a 12- or 24-hour clock. Every drawn item stays inside it and no two texts overlap,
// with the panel alone and with each of its menus open.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "PanelView.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

const std::string fortyChars[] = {
    "Anna Lindqvist-Bergström's iPhone 15 Pro", // 40 characters each, the ends telling them apart
    "Anna Lindqvist-Bergström's iPhone 12 mini",
    "Anna Lindqvist-Bergström's Apple Watch 9",
};
const char* longLocation = "Grandmother's summer house by the old lake";

// Where an item shows in the window: its rectangle cut by every clipping item above it; empty when it
// does not show at all.
QRectF drawnRect(QQuickItem* item, const QRectF& local) {
    QRectF rect = item->mapRectToScene(local);
    for (QQuickItem* above = item; above; above = above->parentItem()) {
        if (!above->isVisible() || above->opacity() <= 0) return {};
        if (above != item && above->clip()) rect &= above->mapRectToScene(above->boundingRect());
    }
    return rect;
}

// The rectangle a text's letters cover, which may be wider than its item when the text does not fit.
QRectF letters(QQuickItem* text) {
    const qreal w = text->property("contentWidth").toReal();
    const qreal h = text->property("contentHeight").toReal();
    const int h_align = text->property("horizontalAlignment").toInt();
    const int v_align = text->property("verticalAlignment").toInt();
    const qreal x = h_align & Qt::AlignRight     ? text->width() - w
                    : h_align & Qt::AlignHCenter ? (text->width() - w) / 2
                                                 : 0;
    const qreal y = v_align & Qt::AlignBottom    ? text->height() - h
                    : v_align & Qt::AlignVCenter ? (text->height() - h) / 2
                                                 : 0;
    return drawnRect(text, QRectF(x, y, w, h));
}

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

std::string describe(QQuickItem* item) {
    const QString text = item->property("text").toString();
    return item->metaObject()->className() + std::string(" '") +
           (text.isEmpty() ? item->objectName() : text).toStdString() + "'";
}

std::string where(const QRectF& r) {
    return " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Every drawn text and control inside the window, and no two texts over each other; with a menu open, the
// menu's own items only (the panel under it is covered).
void expectFitted(QQuickWindow& view, bool menuOpen) {
    view.grabWindow(); // drawn once, so that every positioner has placed its items
    const QRectF panel(0, 0, 320, view.height());
    EXPECT_EQ(view.width(), 320);
    std::vector<std::pair<QQuickItem*, QRectF>> texts;
    std::vector<QQuickItem*> all{view.contentItem()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        QQuickItem* item = all[i];
        for (QQuickItem* child : item->childItems())
            all.push_back(child);
        if (menuOpen && !inPopup(item)) continue;
        const bool isText = item->inherits("QQuickText");
        if (!isText && !item->inherits("QQuickControl")) continue;
        const QRectF rect = isText ? letters(item) : drawnRect(item, item->boundingRect());
        if (rect.isEmpty()) continue;
        EXPECT_TRUE(panel.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
            << describe(item) << where(rect) << " leaves the panel";
        if (isText && !item->property("text").toString().isEmpty()) texts.emplace_back(item, rect);
    }
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const QRectF both = texts[a].second & texts[b].second;
            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                << describe(texts[a].first) << where(texts[a].second) << " overlaps "
                << describe(texts[b].first) << where(texts[b].second);
        }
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
        settle();
        PanelView v(*p);
        if (std::string(scene.name) == "paused") {
            v.click("addDeviceOpen");
            p->rig.sim.radio.declare({.id = test::deviceId(21),
                                      .name = "Bob Andersson-Lindqvist's iPad Pro (M2)",
                                      .apple = true,
                                      .rssi = -60,
                                      .every = 0.5});
            p->rig.run(2);
            v.shown("candidateName_0");
            QQuickItem* section = v.find("addDeviceSection");
            ASSERT_TRUE(waitUntil([&] { return section->opacity() == 1; }));
        }
        settle();
        expectFitted(v.view(), false);
        keep(v.view(), scene.name);
        EXPECT_FALSE(v.find("statusTitle")->property("truncated").toBool())
            << v.find("statusTitle")->property("text").toString().toStdString();
        for (const char* menu : scene.menus) {
            SCOPED_TRACE(menu);
            v.click(menu);
            ASSERT_TRUE(waitUntil([&] { return openMenu(v.view()) && openMenu(v.view())->opacity() == 1; }));
            settle();
            expectFitted(v.view(), true);
            keep(v.view(), std::string(scene.name) + "-" + menu);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&v.view(), &escape);
            ASSERT_TRUE(waitUntil([&] { return !openMenu(v.view()); }));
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
