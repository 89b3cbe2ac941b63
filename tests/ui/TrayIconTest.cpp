// The status icon over an engine on the simulated platform: its image for each protection state in both
// appearances, its clicks and its menu. The tray itself is not there offscreen; the icon object is.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "support/EngineRig.h"
#include "ui/EngineBridge.h"
#include "ui/PanelWindow.h"
#include "ui/Theme.h"
#include "ui/TrayIcon.h"
#include "ui/TrayMasks.h"
#include "ui/models/PanelModel.h"
#include "ui/models/StatusImage.h"

namespace varnel::ui {
namespace {

void settleEvents() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The most opaque pixel of the icon at a size: its one colour, as drawn.
QColor drawnColour(const QIcon& icon, int size) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > strongest.alpha()) strongest = c;
    return strongest;
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

class ThemeGuard {
  public:
    ~ThemeGuard() { Theme::shared().setPalette(Palette::forAppearance(false, {}, {})); }
};

TEST(TrayIconTest, EachStateDrawsItsSymbolInItsColourInBothAppearances) {
    struct Case {
        Shield shield;
        QString symbol;
        QColor light, dark; // as drawn; black and white are the template images
    };
    const Case cases[] = {
        {Shield::covered, "key.radiowaves.forward.fill", QColor(13, 128, 46), QColor(48, 209, 88)},
        {Shield::checking, "key.radiowaves.forward", Qt::black, Qt::white},
        {Shield::lockingSoon, "key.fill", QColor(199, 92, 0), QColor(255, 159, 10)},
        {Shield::notProtected, "key.slash", Qt::black, Qt::white},
        {Shield::off, "key.slash", QColor(60, 60, 67, 77), QColor(235, 235, 245, 77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(shieldWord(c.shield)));
        for (bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            const Palette palette = Palette::forAppearance(dark, {}, {});
            const StatusImage image = statusImage(c.shield, palette);
            EXPECT_EQ(image.symbol, c.symbol);
            const QIcon icon = trayImage(image.symbol, trayColour(image, palette));
            for (int size : traySizes) {
                SCOPED_TRACE(size);
                const QColor drawn = drawnColour(icon, size);
                EXPECT_TRUE(near(drawn, dark ? c.dark : c.light))
                    << drawn.name(QColor::HexArgb).toStdString();
            }
        }
    }
}

class TrayIconOverEngine : public ::testing::Test {
  protected:
    TrayIconOverEngine() : rig({.devices = {{"Phone"}}, .threshold = -70, .delay = 10}) {
        rig.start();
        bridge = std::make_unique<EngineBridge>(*rig.core);
        model = std::make_unique<PanelModel>(*bridge, PanelHooks{});
        panel = std::make_unique<PanelWindow>(model.get());
        tray = std::make_unique<TrayIcon>(*bridge, *panel, [this] { ++settingsOpened; });
    }
    ~TrayIconOverEngine() override {
        tray.reset();
        panel.reset();
        model.reset();
        bridge.reset();
    }
    QAction* item(int n) { return tray->menu().actions().at(n); }
    void run(double seconds) {
        rig.run(seconds);
        settleEvents();
    }

    ThemeGuard theme;
    test::Rig rig;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<PanelModel> model;
    std::unique_ptr<PanelWindow> panel;
    std::unique_ptr<TrayIcon> tray;
    int settingsOpened = 0;
};

TEST_F(TrayIconOverEngine, FollowsTheStateAndRedrawsOnlyWhenItsLookChanges) {
    run(1);
    ASSERT_EQ(rig.core->shield(), Shield::checking);
    EXPECT_EQ(tray->symbol(), QStringLiteral("key.radiowaves.forward"));
    EXPECT_EQ(tray->icon().toolTip().toStdString(), "Varnel: " + rig.core->statusLine());

    // Ticks that change nothing the icon shows leave its image alone.
    const qint64 drawn = tray->icon().icon().cacheKey();
    run(2);
    ASSERT_EQ(rig.core->shield(), Shield::checking);
    EXPECT_EQ(tray->icon().icon().cacheKey(), drawn);

    rig.hold({-50}, 8);
    settleEvents();
    ASSERT_EQ(rig.core->shield(), Shield::covered);
    EXPECT_EQ(tray->symbol(), QStringLiteral("key.radiowaves.forward.fill"));
    EXPECT_EQ(tray->icon().toolTip(), QStringLiteral("Varnel: Armed"));

    // The same state in the other appearance is drawn again, in that appearance's colour.
    const qint64 light = tray->icon().icon().cacheKey();
    Theme::shared().setPalette(Palette::forAppearance(true, {}, {}));
    EXPECT_NE(tray->icon().icon().cacheKey(), light);
    EXPECT_TRUE(near(drawnColour(tray->icon().icon(), 22), QColor(48, 209, 88)));
}

TEST_F(TrayIconOverEngine, ControlClickAndTheMenusFirstItemSwitchProtectionWithoutOpeningThePanel) {
    run(1);
    ASSERT_EQ(item(0)->text(), QStringLiteral("Turn Protection Off"));
    EXPECT_EQ(item(1)->text(), QStringLiteral("Open Panel"));
    EXPECT_EQ(item(2)->text(), QStringLiteral("Settings\u2026"));
    EXPECT_TRUE(item(3)->isSeparator());
    EXPECT_EQ(item(4)->text(), QStringLiteral("Quit Varnel"));
    EXPECT_EQ(tray->menu().actions().size(), 5);

    tray->click(true);
    settleEvents();
    EXPECT_FALSE(rig.core->settings().enabled);
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(item(0)->text(), QStringLiteral("Turn Protection On"));
    EXPECT_EQ(rig.core->shield(), Shield::off);
    EXPECT_TRUE(near(drawnColour(tray->icon().icon(), 22), QColor(60, 60, 67, 77)));

    item(0)->trigger();
    settleEvents();
    EXPECT_TRUE(rig.core->settings().enabled);
    EXPECT_EQ(item(0)->text(), QStringLiteral("Turn Protection Off"));
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(rig.count("Protection off"), 1);
    EXPECT_EQ(rig.count("Protection on"), 1);

    item(2)->trigger();
    EXPECT_EQ(settingsOpened, 1);

    item(4)->trigger();
    EXPECT_TRUE(rig.saw("Varnel quit"));
    EXPECT_TRUE(rig.saw("> quit"));
}

TEST_F(TrayIconOverEngine, AClickOpensThePanelAndTheNextClosesIt) {
    tray->click(false);
    ASSERT_TRUE(panel->isOpen());
    tray->click(false);
    EXPECT_FALSE(panel->isOpen());
    item(1)->trigger();
    EXPECT_TRUE(panel->isOpen());
}

} // namespace
} // namespace varnel::ui
