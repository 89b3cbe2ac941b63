// The panel's own window: Escape, hiding and showing with menus and tooltips about, and a question it
// asks in a dialog of its own.
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QWindow>
#include <gtest/gtest.h>

#include "PanelRig.h"
#include "QuickProbe.h"
#include "ui/PanelWindow.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// The pop-ups (menus, tooltips) showing in the window.
int popupsShown(QQuickWindow& view) {
    int shown = 0;
    for (QQuickItem* layer : view.contentItem()->childItems())
        for (QQuickItem* item : layer->childItems())
            if (item->inherits("QQuickPopupItem") && item->isVisible()) ++shown;
    return shown;
}

void escape(QWindow& window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

struct OpenPanel {
    explicit OpenPanel(const test::Config& config = {.devices = {{"Work iPhone"}}})
        : p(config), window(p.panel.get()) {
        window.open(QRectF(600, 0, 22, 22));
        EXPECT_TRUE(waitFor([this] { return window.view() && window.view()->isExposed(); }));
    }
    QQuickView& view() { return *window.view(); }

    quicktest::NoWarnings quiet;
    PanelRig p;
    PanelWindow window;
};

TEST(PanelWindowTest, EscapeClosesTheOpenMenuFirstThenThePanel) {
    OpenPanel o;
    quicktest::click(o.view(), "cardEdit_0");
    ASSERT_TRUE(waitFor([&] { return popupsShown(o.view()) == 1; }));

    escape(o.view());
    EXPECT_TRUE(waitFor([&] { return popupsShown(o.view()) == 0; }));
    EXPECT_TRUE(o.window.isOpen());

    escape(o.view());
    EXPECT_FALSE(o.window.isOpen());
}

TEST(PanelWindowTest, APanelOpensWithNoMenuOrTooltipLeftFromBefore) {
    OpenPanel o;
    // A tooltip under the pointer, then a menu.
    quicktest::hover(o.view(), quicktest::shown(o.view(), "settingsButton"));
    ASSERT_TRUE(waitFor([&] { return popupsShown(o.view()) == 1; }));
    quicktest::click(o.view(), "cardEdit_0");
    ASSERT_TRUE(waitFor([&] { return quicktest::find(o.view(), "cardRename_0"); }));

    o.window.close();
    o.window.open(QRectF(600, 0, 22, 22));
    ASSERT_TRUE(waitFor([&] { return o.view().isExposed(); }));
    holdFor(900); // longer than a tooltip's delay
    EXPECT_EQ(popupsShown(o.view()), 0);
    EXPECT_FALSE(quicktest::find(o.view(), "cardRename_0"));
}

// "Rename…" and "New Location…" ask in a dialog of their own, which takes the focus and so closes the
// panel: the answer brings the panel back.
TEST(PanelWindowTest, APanelThatGaveWayToAQuestionComesBackAfterTheAnswer) {
    OpenPanel o;
    ASSERT_TRUE(waitFor([&] { return o.view().isActive(); }));
    QWindow question;
    question.setModality(Qt::ApplicationModal);
    question.resize(300, 120);
    question.show();
    question.requestActivate();
    ASSERT_TRUE(waitFor([&] { return !o.window.isOpen(); }));

    question.hide();
    EXPECT_TRUE(waitFor([&] { return o.window.isOpen() && o.view().isActive(); }));

    // Not so after a window that is no question, such as the settings.
    QWindow settings;
    settings.show();
    settings.requestActivate();
    ASSERT_TRUE(waitFor([&] { return !o.window.isOpen(); }));
    settings.hide();
    holdFor(300);
    EXPECT_FALSE(o.window.isOpen());
}

// The open menu's frame in the window.
QRectF menuFrame(QQuickWindow& view) {
    for (QQuickItem* layer : view.contentItem()->childItems())
        for (QQuickItem* item : layer->childItems())
            if (item->inherits("QQuickPopupItem") && item->isVisible() && item->width() > 100)
                return item->mapRectToScene(item->boundingRect());
    return {};
}

TEST(PanelWindowTest, MenusOpenAtTheirButtonsAndHideTheButtonsTooltip) {
    OpenPanel o;
    // Paused from its own menu, the footer's menu becomes "Resume Now" alone.
    quicktest::click(o.view(), "pauseMenu");
    quicktest::click(o.view(), "pauseItem900");
    ASSERT_TRUE(waitFor([&] { return !o.p.core().settings().enabled && popupsShown(o.view()) == 0; }));
    for (const auto& [button, tooltip] : std::vector<std::pair<const char*, bool>>{
             {"pauseMenu", false}, {"cardEdit_0", true}, {"locationMenu", true}}) {
        SCOPED_TRACE(button);
        QQuickItem* item = quicktest::shown(o.view(), button);
        quicktest::hover(o.view(), item);
        if (tooltip) {
            ASSERT_TRUE(waitFor([&] { return popupsShown(o.view()) == 1; })) << "its tooltip";
        }
        quicktest::click(o.view(), item);
        ASSERT_TRUE(waitFor([&] { return !menuFrame(o.view()).isEmpty(); }));
        holdFor(900);
        EXPECT_EQ(popupsShown(o.view()), 1) << "the menu alone";
        // Just above or just below the button.
        const QRectF menu = menuFrame(o.view());
        const QRectF at = item->mapRectToScene(item->boundingRect());
        EXPECT_LT(std::min(std::abs(menu.bottom() - at.top()), std::abs(menu.top() - at.bottom())), 8)
            << menu.top() << "-" << menu.bottom() << " for a button at " << at.top() << "-" << at.bottom();
        escape(o.view());
        ASSERT_TRUE(waitFor([&] { return popupsShown(o.view()) == 0; }));
    }
}

} // namespace
} // namespace varnel::ui
