/*
 * Turns QML views into PNG files by showing each in a real window and grabbing what it draws.
 * renderSnapshots() sets the appearance and the demo state, builds a short-lived model over them
 * and passes it to renderView(). The theme and the core are shared by all the shots, so the order
 * of the calls decides what each image shows.
 */
#include "ui/Snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QQmlEngine>
#include <QQuickView>
#include <QSaveFile>

#include "ui/EngineBridge.h"
#include "ui/Theme.h"
#include "ui/models/LearnModel.h"
#include "ui/models/PanelModel.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {
namespace {

constexpr int exposeLimitMs = 5000;

QUrl qml(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/") + QLatin1String(file));
}

// Lets pending work run: layout, polish, the engine bridge's coalesced change.
void settle() {
    // Handling one event can post another, so several rounds run.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

std::optional<QString> renderView(QQmlEngine& engine, const QUrl& source, QObject* model,
                                  const QColor& background, const QString& file) {
    QQuickView view(&engine, nullptr);
    view.setFlags(Qt::FramelessWindowHint);
    view.setColor(background);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    // These must be set before setSource(), which creates the root object with them.
    view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}});
    view.setSource(source);
    if (view.status() != QQuickView::Ready) return QStringLiteral("the view could not be made");
    view.show();
    QElapsedTimer waited;
    waited.start();
    // An exposed window is needed for a frame. After 5 seconds the grab is tried anyway, and a
    // null image is reported as the failure.
    while (!view.isExposed() && waited.elapsed() < exposeLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();
    const QImage image = view.grabWindow();
    if (image.isNull()) return QStringLiteral("the view could not be drawn");
    // Written whole or not at all.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) return writer.errorString();
    // Until here the data is in a temporary file. The returns above drop it, and a file already at
    // this path stays as it was.
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}

QStringList renderSnapshots(EngineBridge& bridge, const QString& folder, const QString& version) {
    QStringList failed;
    Core& core = bridge.core();
    const QDir dir(folder);
    // A copy, since palette() returns a reference to the very object that setPalette() overwrites.
    const Palette before = Theme::shared().palette();
    QQmlEngine engine;
    for (const bool dark : {false, true}) {
        // Fresh demo data for each appearance: the light pass waits for the learn result's estimate, and the
        // dark one must show the same states.
        core.demoFill();
        settle();
        // The two invalid colours select the built-in accent and window colour, so the images do
        // not depend on the desktop. The background below is read after this call to match the
        // appearance.
        Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
        const QString tag = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        const QColor background = Theme::shared().window();
        // Settles first, so that a changed demo state has reached the model. "panel" becomes
        // "panel-light.png" or "panel-dark.png"; a failure is noted and the pass goes on.
        const auto shot = [&](const char* prefix, const char* file, QObject* model) {
            settle();
            const QString path = dir.filePath(QLatin1String(prefix) + tag);
            if (auto why = renderView(engine, qml(file), model, background, path))
                failed.append(path + QStringLiteral(": ") + *why);
        };
        const auto panel = [&](const char* prefix, bool adding) {
            PanelModel model(bridge, PanelHooks{});
            model.setAdding(adding);
            model.setActive(true);
            shot(prefix, "Panel.qml", &model);
        };

        const auto learn = [&](const char* prefix) {
            LearnModel model(bridge, [] {});
            model.setActive(true);
            // The result's estimate is drawn ready.
            model.refresh();
            model.estimate()->waitForResult();
            shot(prefix, "LearnView.qml", &model);
        };

        core.demoLearn(Core::DemoWalk::none);
        panel("panel", false);
        panel("panel-adding", true);
        {
            SettingsModel model(bridge, version);
            model.setActive(true);
            shot("settings", "SettingsView.qml", &model);
        }
        learn("learn1-intro");
        core.demoLearn(Core::DemoWalk::walking);
        learn("learn2-walking");
        panel("panel-learning", false);
        core.demoLearn(Core::DemoWalk::finished);
        learn("learn3-result");
        // Ends the walk, so that neither the dark pass nor the program afterwards starts with its
        // result.
        core.demoLearn(Core::DemoWalk::none);
    }
    Theme::shared().setPalette(before);
    return failed;
}

} // namespace varnel::ui
