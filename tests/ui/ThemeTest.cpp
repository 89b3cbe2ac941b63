// Text reads on what it is drawn on, in both appearances and with the desktop's accent colours: body text
// at 4.5:1, the panel's secondary text at 3:1, the learn window's at 4.5:1.
#include <QColor>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "PanelView.h"
#include "ui/Theme.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

TEST(ThemeTest, ContrastRatioIsWcags) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21);
    EXPECT_NEAR(contrastRatio(QColor(0, 122, 255), Qt::white), 4.02, 0.01);
}

TEST(ThemeTest, EveryTextColourReadsOnItsBackgrounds) {
    const QColor accents[] = {QColor(),
                              QColor(255, 149, 0),
                              QColor(175, 82, 222),
                              QColor(52, 199, 89),
                              QColor(255, 204, 0),
                              QColor(53, 132, 228)};
    // The desktop's own window colours: none, Breeze's light and dark.
    const QColor desktops[] = {QColor(), QColor(239, 240, 241), QColor(49, 54, 59)};
    for (bool dark : {false, true})
        for (const QColor& accent : accents)
            for (const QColor& desktop : desktops) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + accent.name().toStdString() + " on " +
                             desktop.name().toStdString());
                const Palette p = Palette::forAppearance(dark, accent, desktop);
                const QColor window = p.window;
                // A card, the add-device section: the text colour at 5 % over the window.
                const QColor card = over(withAlpha(p.primary, 0.05), window);
                const QColor tint = over(withAlpha(p.accent, 0.15), window);
                for (const QColor& under : {window, card}) {
                    EXPECT_GE(contrastRatio(over(p.primary, under), under), 4.5);
                    EXPECT_GE(contrastRatio(over(p.secondary, under), under), 3);
                    // The learn window's small texts.
                    EXPECT_GE(contrastRatio(p.secondaryText, under), 4.5);
                    EXPECT_GE(contrastRatio(p.warningText, under), 4.5);
                    EXPECT_GE(contrastRatio(p.focusRing, under), 3) << p.focusRing.name().toStdString();
                }
                EXPECT_GE(contrastRatio(Qt::white, p.accentFill), 4.5) << p.accentFill.name().toStdString();
                for (const QColor& under : {window, tint})
                    EXPECT_GE(contrastRatio(p.accentText, under), 4.5) << p.accentText.name().toStdString();
            }
}

// The two the panel got wrong: the add-device note, and "Learn My Range…" on its tinted button.
TEST(ThemeTest, ThePanelsNoteAndLearnButtonRead) {
    const Palette before = Theme::shared().palette();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
        const Palette& p = Theme::shared().palette();
        PanelRig rig(test::Config{.devices = {{"Work iPhone"}}});
        PanelView v(rig);
        v.click("addDeviceOpen");
        const QColor note = v.shown("addDeviceNote")->property("color").value<QColor>();
        const QColor section = over(withAlpha(p.primary, 0.05), p.window);
        EXPECT_GE(contrastRatio(over(note, section), section), 3);
        const QColor learn = v.shown("learnLabel")->property("color").value<QColor>();
        const QColor button = over(withAlpha(p.accent, 0.15), p.window);
        EXPECT_GE(contrastRatio(over(learn, button), button), 4.5);
    }
    Theme::shared().setPalette(before);
}

} // namespace
} // namespace varnel::ui
