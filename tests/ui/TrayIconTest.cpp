// The status icon over an engine on the simulated platform: its image for each protection state in both
// appearances, its clicks and its menu. The tray itself is not there offscreen; the icon object is.

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include "support/EngineRig.h"
#include "support/EventLoop.h"
#include "ui/EngineBridge.h"
#include "ui/PanelWindow.h"
#include "ui/Theme.h"
#include "ui/TrayIcon.h"
#include "ui/TrayMasks.h"
#include "ui/models/PanelModel.h"
#include "ui/models/StatusImage.h"

namespace varnel::ui {
namespace {

using test::runQueued;

// The icon's colour where its glyph covers the pixel wholly, as drawn.
QColor drawnColour(const QIcon& icon, const QString& name, int size) {
    // Taken at the same size as the glyph, so that one x, y means the same place in both. ARGB32
    // is not premultiplied, so a pixel's colour can be compared as it stands.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage glyph = trayShape(name.toStdString(), size)->glyph;
    // Pixels the glyph covers only in part are passed over, since their colour is mixed with
    // whatever lies beneath.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (qAlpha(glyph.pixel(x, y)) == 255) return image.pixelColor(x, y);
    return {};
}

// Allows a difference of 3 in each channel, alpha included, to leave room for rounding: a red of
// 48 matches 51 but not 52.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

// Puts the shared theme back to the light appearance without accent or desktop colours, even when
// a failed ASSERT ends the test early. It sets that fixed palette and doesn't save the one it
// found.
class ThemeGuard {
  public:
    ~ThemeGuard() { Theme::shared().setPalette(Palette::forAppearance(false, {}, {})); }
};

TEST(TrayIconTest, EachStateDrawsItsSymbolInItsColourInBothAppearances) {
    struct Case {
        Shield shield;
        QString name;
        QColor light, dark; // as drawn; black and white are the template images
    };
    const Case cases[] = {
        {Shield::covered, "key.radiowaves.forward.fill", QColor(13, 128, 46), QColor(48, 209, 88)},
        {Shield::checking, "key.radiowaves.forward+dot.radiowaves.left.and.right", Qt::black, Qt::white},
        {Shield::lockingSoon, "key.fill+timer", QColor(199, 92, 0), QColor(255, 159, 10)},
        {Shield::notProtected, "key.slash", Qt::black, Qt::white},
        // Grey: faint, and still readable.
        {Shield::off, "key.slash+power", QColor(115, 115, 115), QColor(140, 140, 140)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(shieldWord(c.shield)));
        for (bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            // A local palette: the shared theme stays untouched, so this test needs no guard.
            const Palette palette = Palette::forAppearance(dark, {}, {});
            const StatusImage image = statusImage(c.shield, palette);
            EXPECT_EQ(image.trayName(), c.name);
            // The state gives an image, the image gives a symbol name and, with the palette, a
            // colour; the icon is built from these and the halo. The palette must be the same in
            // every step.
            const QIcon icon = trayImage(image.trayName(), trayColour(image, palette), trayHalo(palette));
            // Shapes are looked up by name and size, so each size is checked on its own.
            for (int size : traySizes) {
                SCOPED_TRACE(size);
                const QColor drawn = drawnColour(icon, c.name, size);
                EXPECT_TRUE(near(drawn, dark ? c.dark : c.light))
                    << drawn.name(QColor::HexArgb).toStdString();
            }
        }
    }
}

// Every state in either appearance, at 22 px on a white and on a near-black bar: the glyph's edge stands
// out at least 3:1 from what lies just outside it. (Without the halo a dark icon on a dark bar, or a
// light one on a light bar, does not.) And no two states have the same shape.
TEST(TrayIconTest, EveryStateReadsOnALightAndADarkBarAndHasAShapeOfItsOwn) {
    constexpr int size = 22;
    const Shield shields[] = {Shield::covered, Shield::checking, Shield::lockingSoon, Shield::notProtected,
                              Shield::off};
    for (Shield shield : shields) {
        for (bool dark : {false, true}) {
            const Palette palette = Palette::forAppearance(dark, {}, {});
            const StatusImage image = statusImage(shield, palette);
            const QImage glyph = trayShape(image.trayName().toStdString(), size)->glyph;
            const QImage icon = trayImage(image.trayName(), trayColour(image, palette), trayHalo(palette))
                                    .pixmap(size, size)
                                    .toImage();
            for (const QColor bar : {QColor(Qt::white), QColor(0x20, 0x20, 0x20)}) {
                SCOPED_TRACE(std::string(shieldWord(shield)) + (dark ? " dark on " : " light on ") +
                             bar.name().toStdString());
                // The bar is opaque, so after drawing each pixel holds the blended colour seen on
                // screen, halo and soft edges included.
                QImage onBar(size, size, QImage::Format_RGB32);
                onBar.fill(bar);
                // The painter is a temporary that finishes at the end of this statement; the image
                // can then be read.
                QPainter(&onBar).drawImage(0, 0, icon);
                int edges = 0, weak = 0;
                // The outermost rows and columns are left out, so the first step from a pixel
                // always stays inside the image.
                for (int y = 1; y + 1 < size; ++y)
                    for (int x = 1; x + 1 < size; ++x) {
                        // Starts only from pixels that are at least nine tenths covered, where the
                        // colour is practically the glyph's own.
                        if (qAlpha(glyph.pixel(x, y)) < 230) continue;
                        // The first pixel the glyph (nearly) leaves, one or two steps away.
                        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                            QPoint out = QPoint(x, y) + step;
                            // A soft edge pixel is stepped over: with alphas 255, 120, 0 the
                            // comparison is between the first and the third.
                            if (qAlpha(glyph.pixel(out)) > 25) out += step;
                            // The second step can leave the image, so valid() has to come before
                            // the pixel is read. A pixel still covered after two steps means the
                            // inside of the glyph in that direction, not an edge.
                            if (!glyph.valid(out) || qAlpha(glyph.pixel(out)) > 25) continue;
                            ++edges;
                            if (contrastRatio(onBar.pixelColor(x, y), onBar.pixelColor(out)) < 3) ++weak;
                        }
                    }
                // Without a minimum, a blank glyph would have no edges at all and so no weak ones,
                // and the next check would pass.
                EXPECT_GT(edges, 20);
                EXPECT_EQ(weak, 0) << "of " << edges << " edges";
                // Set VARNEL_TRAY_SHOTS to a folder to keep the images, enlarged four times to 88
                // px. The names hold the state's number, the appearance and the bar's colour
                // without its "#", such as "dark-202020".
                if (!qEnvironmentVariableIsEmpty("VARNEL_TRAY_SHOTS"))
                    onBar.scaled(size * 4, size * 4)
                        .save(QStringLiteral("%1/%2-%3-%4.png")
                                  .arg(qEnvironmentVariable("VARNEL_TRAY_SHOTS"),
                                       QString::number(int(shield)),
                                       dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                       bar.name().mid(1)));
            }
        }
    }
    // Starting b after a compares each pair once and no shape with itself: 10 pairs for the five
    // states.
    for (std::size_t a = 0; a < std::size(shields); ++a)
        for (std::size_t b = a + 1; b < std::size(shields); ++b) {
            // One appearance is enough here, as the test above expects the same symbol names in
            // both.
            const Palette palette = Palette::forAppearance(false, {}, {});
            const QImage one =
                trayShape(statusImage(shields[a], palette).trayName().toStdString(), size)->glyph;
            const QImage other =
                trayShape(statusImage(shields[b], palette).trayName().toStdString(), size)->glyph;
            // Counts the pixels, of 484, whose coverage differs by more than half. Smaller
            // differences, as from smoothing along an edge, don't count towards a separate shape.
            int differ = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    differ += std::abs(qAlpha(one.pixel(x, y)) - qAlpha(other.pixel(x, y))) > 128;
            EXPECT_GE(differ, 12) << shieldWord(shields[a]) << " and " << shieldWord(shields[b]);
        }
}

class TrayIconOverEngine : public ::testing::Test {
  protected:
    // Built from the engine outwards: the bridge takes the core, the model the bridge, the panel
    // the model, and the tray the bridge and the panel. The engine is already started when the
    // first of them is made.
    TrayIconOverEngine() : rig({.devices = {{"Phone"}}, .threshold = -70, .delay = 10}) {
        rig.start();
        bridge = std::make_unique<EngineBridge>(*rig.core);
        model = std::make_unique<PanelModel>(*bridge, PanelHooks{});
        panel = std::make_unique<PanelWindow>(model.get());
        tray = std::make_unique<TrayIcon>(*bridge, *panel, [this] { ++settingsOpened; });
    }
    ~TrayIconOverEngine() override {
        // Taken down in the reverse order, so that nothing outlives an object it was given by
        // reference or pointer.
        tray.reset();
        panel.reset();
        model.reset();
        bridge.reset();
    }
    // Reads the menu afresh on each call, so the text is the current one. The index must be within
    // the menu.
    QAction* item(int n) { return tray->menu().actions().at(n); }
    void run(double seconds) {
        // Simulated time moves on first; the queued work is then run so that the icon and menu
        // have caught up before a test looks at them.
        rig.run(seconds);
        runQueued();
    }

    // Declared first and so destroyed last: the palette is reset when the tray and the panel are
    // already gone.
    ThemeGuard theme;
    test::Rig rig;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<PanelModel> model;
    std::unique_ptr<PanelWindow> panel;
    std::unique_ptr<TrayIcon> tray;
    // Counts the calls of the settings callback handed to the tray.
    int settingsOpened = 0;
};

TEST_F(TrayIconOverEngine, FollowsTheStateAndRedrawsOnlyWhenItsLookChanges) {
    run(1);
    ASSERT_EQ(rig.core->shield(), Shield::checking);
    EXPECT_EQ(tray->symbol(), QStringLiteral("key.radiowaves.forward+dot.radiowaves.left.and.right"));
    EXPECT_EQ(tray->icon().toolTip().toStdString(), "Varnel: " + rig.core->statusLine());

    // Ticks that change nothing the icon shows leave its image alone.
    const qint64 drawn = tray->icon().icon().cacheKey();
    run(2);
    ASSERT_EQ(rig.core->shield(), Shield::checking);
    // The key changes when the icon is replaced, so an equal key shows that no new image was set.
    EXPECT_EQ(tray->icon().icon().cacheKey(), drawn);

    // -50 is above the fixture's threshold of -70, and holding it for 8 seconds is enough to leave
    // the checking state.
    rig.hold({-50}, 8);
    runQueued();
    ASSERT_EQ(rig.core->shield(), Shield::covered);
    EXPECT_EQ(tray->symbol(), QStringLiteral("key.radiowaves.forward.fill"));
    EXPECT_EQ(tray->icon().toolTip(), QStringLiteral("Varnel: Armed"));

    // The same state in the other appearance is drawn again, in that appearance's colour.
    const qint64 light = tray->icon().icon().cacheKey();
    Theme::shared().setPalette(Palette::forAppearance(true, {}, {}));
    // Nothing is run in between, so the redraw has to happen within setPalette itself.
    EXPECT_NE(tray->icon().icon().cacheKey(), light);
    EXPECT_TRUE(near(drawnColour(tray->icon().icon(), tray->symbol(), 22), QColor(48, 209, 88)));
}

TEST_F(TrayIconOverEngine, ControlClickAndTheMenusFirstItemSwitchProtectionWithoutOpeningThePanel) {
    run(1);
    // Later steps pick menu items by position, so the order is pinned down here.
    ASSERT_EQ(item(0)->text(), QStringLiteral("Turn Protection Off"));
    EXPECT_EQ(item(1)->text(), QStringLiteral("Open Panel"));
    EXPECT_EQ(item(2)->text(), QStringLiteral("Settings\u2026"));
    EXPECT_TRUE(item(3)->isSeparator());
    EXPECT_EQ(item(4)->text(), QStringLiteral("Quit Varnel"));
    EXPECT_EQ(tray->menu().actions().size(), 5);

    // The argument says whether Control was held: true switches protection, false opens or closes
    // the panel.
    tray->click(true);
    runQueued();
    EXPECT_FALSE(rig.core->settings().enabled);
    EXPECT_FALSE(panel->isOpen());
    // The item names what it will do next, not the present state, so its text flips with each
    // switch.
    EXPECT_EQ(item(0)->text(), QStringLiteral("Turn Protection On"));
    EXPECT_EQ(rig.core->shield(), Shield::off);
    EXPECT_TRUE(near(drawnColour(tray->icon().icon(), tray->symbol(), 22), QColor(115, 115, 115)));

    item(0)->trigger();
    runQueued();
    EXPECT_TRUE(rig.core->settings().enabled);
    EXPECT_EQ(item(0)->text(), QStringLiteral("Turn Protection Off"));
    EXPECT_FALSE(panel->isOpen());
    // One entry for each direction: neither the click nor the menu item switches twice.
    EXPECT_EQ(rig.count("Protection off"), 1);
    EXPECT_EQ(rig.count("Protection on"), 1);

    // The callback is called directly by the action, so no queued work has to run first.
    item(2)->trigger();
    EXPECT_EQ(settingsOpened, 1);

    item(4)->trigger();
    // The quit is recorded by the simulated platform, so the test process itself goes on.
    EXPECT_TRUE(rig.saw("Varnel quit"));
    EXPECT_TRUE(rig.saw("> quit"));
}

TEST_F(TrayIconOverEngine, AClickOpensThePanelAndTheNextClosesIt) {
    tray->click(false);
    ASSERT_TRUE(panel->isOpen());
    tray->click(false);
    EXPECT_FALSE(panel->isOpen());
    // The panel was closed by the second click, so this shows the menu item opening it from the
    // closed state.
    item(1)->trigger();
    EXPECT_TRUE(panel->isOpen());
}

// A StatusNotifier host does not say where the icon is: the panel a second copy asks for and the
// welcome-back bubble point where the icon was last clicked, not at a corner far from it.
TEST_F(TrayIconOverEngine, WindowsThatOpenByThemselvesPointWhereTheIconWasLastClicked) {
    ASSERT_FALSE(tray->icon().geometry().isValid() && !tray->icon().geometry().isEmpty());
    // Until the first click there is no place to point at.
    EXPECT_EQ(tray->anchor(), std::nullopt);
    // The cursor has to be in place before the click, because the click is what records the
    // position.
    QCursor::setPos(120, 5);
    tray->click(false);
    EXPECT_TRUE(panel->isOpen());
    // Moved away so that an anchor read from the live cursor would give 700, 400 and fail. The
    // expected rectangle has no size, as only the clicked point is known.
    QCursor::setPos(700, 400);
    EXPECT_EQ(tray->anchor(), QRectF(120, 5, 0, 0));
}

} // namespace
} // namespace varnel::ui
