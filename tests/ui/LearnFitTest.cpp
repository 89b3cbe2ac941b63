// The learn result keeps its size and fits whatever it says, in the desktop's font or the images' font, light
// or dark: 40-character names, the longest estimate, a warning, a range picked beside the suggestion. Every
// text stays inside the window, none overlaps another or is cut (the names elide in their middle), the
// estimate keeps to its lines, the window's height is the same while estimating as with a result, and every
// text reads at 4.5:1 on what it is drawn on.
#include <chrono>
#include <map>
#include <thread>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "Fit.h"
#include "LearnRig.h"
#include "QuickProbe.h"
#include "ui/Theme.h"

namespace varnel::ui {
namespace {

using namespace learntest;
using namespace fittest;

const std::vector<test::Watched> fortyChars = {
    {"Anna Lindqvist-Bergström's iPhone 15 Pro"},
    {"Anna Lindqvist-Bergström's iPhone 12 mini"},
    {"Anna Lindqvist-Bergström's Apple Watch 9", false, "", "watch"},
};

// The longest words: one false lock, which could come far more often, and for `missed` of the walks away, a
// warning and their times.
EngineBridge::Estimator answering(int missed) {
    return [missed](const EstimateRequest& request) -> std::optional<LockEstimate> {
        LockEstimate e;
        e.threshold = request.threshold;
        e.hours = 1000;
        e.falseLocks = 1;
        e.perThousandHours = 1;
        e.high = 5.57;
        e.departures = 40;
        e.missed = missed;
        e.reach = -100;
        e.medianSeconds = 58;
        e.maxSeconds = 69;
        return e;
    };
}

// Still estimating: an answer only when stopped, and then none.
std::optional<LockEstimate> never(const EstimateRequest& request) {
    while (!request.stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::nullopt;
}

bool isSymbol(QQuickItem* item) {
    return QByteArray(item->metaObject()->className()).startsWith("SymbolText");
}

// What an item is drawn on: the window under every filled rectangle (and control background) above it.
QColor drawnOn(QQuickItem* item) {
    std::vector<QColor> layers;
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->inherits("QQuickRectangle")) layers.push_back(above->property("color").value<QColor>());
        if (above->inherits("QQuickControl"))
            if (auto* background = above->property("background").value<QQuickItem*>();
                background && background->inherits("QQuickRectangle"))
                layers.push_back(background->property("color").value<QColor>());
    }
    QColor under = Theme::shared().window();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        under = over(*layer, under);
    return under;
}

// A text's colour as drawn, with the opacity of the items it is in.
QColor drawnColour(QQuickItem* text) {
    QColor colour = text->property("color").value<QColor>();
    qreal opacity = 1;
    for (QQuickItem* item = text; item; item = item->parentItem())
        opacity *= item->opacity();
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

std::vector<QQuickItem*> shownTexts(QQuickWindow& view) {
    std::vector<QQuickItem*> texts, all{view.contentItem()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (QQuickItem* child : all[i]->childItems())
            all.push_back(child);
        if (all[i]->inherits("QQuickText") && !drawnRect(all[i], all[i]->boundingRect()).isEmpty() &&
            !all[i]->property("text").toString().isEmpty())
            texts.push_back(all[i]);
    }
    return texts;
}

class LearnFitTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        font_ = QGuiApplication::font();
        QFont font = font_;
        font.setFamily(QString::fromLatin1(GetParam()));
        QGuiApplication::setFont(font);
    }
    void TearDown() override {
        QGuiApplication::setFont(font_);
        Theme::shared().setPalette(Palette::forAppearance(false, {}, {}));
    }
    QFont font_;
};

TEST_P(LearnFitTest, TheResultFitsAndKeepsItsSize) {
    struct Scene {
        const char* name;
        EngineBridge::Estimator estimator;
    };
    const Scene scenes[] = {{"estimating", never}, {"result", answering(0)}, {"warning", answering(7)}};
    const QString folder = qEnvironmentVariable("VARNEL_LEARN_SHOTS");
    for (bool dark : {false, true}) {
        Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
        std::map<std::string, int> heights;
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(std::string(scene.name) + (dark ? " dark" : " light"));
            LearnRig l(test::Config{.devices = fortyChars}, scene.estimator);
            l.core().startLearning();
            for (int s = 0; s < 181; ++s) {
                l.rig.record(1, -84 - s % 7);
                l.rig.record(2, -70 - s % 5);
                l.rig.record(3, -66 - s % 3);
                l.rig.run(1);
            }
            runQueued();
            ASSERT_EQ(l.model->screen(), LearnModel::Result);
            // The warned range is one the user stepped to, captioned beside the suggestion.
            if (std::string(scene.name) == "warning") l.model->pick()->plus();
            if (std::string(scene.name) != "estimating") l.model->estimate()->waitForResult();
            quicktest::NoWarnings quiet;
            QQmlEngine engine;
            QQuickView view(&engine, nullptr);
            showLearnView(view, *l.model);
            ASSERT_TRUE(waitFor([&] { return view.isExposed() && quicktest::find(view, "learnResult"); }));
            runQueued();

            expectInsideAndApart(view, [](QQuickItem*) { return true; });
            for (QQuickItem* text : shownTexts(view)) {
                SCOPED_TRACE(describe(text));
                if (text->objectName() == "learnDeviceName")
                    EXPECT_EQ(text->property("elide").toInt(), int(Qt::ElideMiddle));
                else
                    EXPECT_FALSE(text->property("truncated").toBool());
                if (isSymbol(text)) continue;
                const QColor under = drawnOn(text);
                EXPECT_GE(contrastRatio(over(drawnColour(text), under), under), 4.5)
                    << drawnColour(text).name(QColor::HexArgb).toStdString() << " on "
                    << under.name().toStdString();
            }

            // The estimate keeps to its lines, inside the area kept for it.
            QQuickItem* stay = quicktest::find(view, "learnEstimate");
            QQuickItem* area = quicktest::find(view, "learnEstimateArea");
            ASSERT_TRUE(stay && area);
            EXPECT_LE(stay->property("lineCount").toInt(), 2);
            EXPECT_LE(quicktest::find(view, "learnLeave")->property("lineCount").toInt(), 1);
            EXPECT_LE(quicktest::find(view, "learnWarning")->property("lineCount").toInt(), 4);
            EXPECT_LE(stay->parentItem()->height(), area->height());
            EXPECT_EQ(quicktest::find(view, "learnWarning")->isVisible(),
                      std::string(scene.name) == "warning");
            heights[scene.name] = view.height();

            if (!folder.isEmpty()) {
                QString font = QString::fromLatin1(GetParam());
                view.grabWindow().save(
                    QDir(folder).filePath(QStringLiteral("fit-%1-%2-%3.png")
                                              .arg(font.remove(u' '), QString::fromLatin1(scene.name),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
        EXPECT_EQ(heights["estimating"], heights["result"]);
        EXPECT_EQ(heights["result"], heights["warning"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LearnFitTest, ::testing::Values("DejaVu Sans", "Inter"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace varnel::ui
