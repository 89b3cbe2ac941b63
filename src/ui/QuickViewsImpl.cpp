// The entry point of the Qt Quick views' library.
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "ui/EngineBridge.h"
#include "ui/LearnWindow.h"
#include "ui/PanelWindow.h"
#include "ui/QuickViews.h"
#include "ui/SettingsWindow.h"
#include "ui/Snapshot.h"
#include "ui/ViewEngine.h"
#include "ui/WelcomeBack.h"
#include "ui/models/PanelModel.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {
namespace {

// A few small windows need no graphics card: with OpenGL the open panel costs some 100 MB more, in
// drivers and their buffers. A renderer the user chose is left alone, since the one set here would win
// over theirs. Called before the first window exists, as Qt Quick asks.
void drawInSoftwareUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

class QuickViewsImpl final : public QuickViews {
  public:
    QuickViewsImpl(EngineBridge& bridge, const PanelHooks& hooks)
        : model_(bridge, PanelHooks{.openSettings = [this] { showSettings(); },
                                    .openLearnWindow = [this] { showLearnWindow(); },
                                    .checkForUpdates = hooks.checkForUpdates}),
          panel_(&model_, &engine_),
          welcome_(WelcomeBack::shownFor, WelcomeBack::compositorRunning, &engine_),
          learn_(bridge, nullptr, &engine_), settingsModel_(bridge, version()),
          settings_(settingsModel_, &engine_), bridge_(bridge) {
        // The panel's views update only while someone can see them.
        QObject::connect(&panel_, &PanelWindow::openChanged, &model_, &PanelModel::setActive);
    }

    void toggle(std::optional<QRectF> iconFrame) override { panel_.toggle(iconFrame); }
    void open(std::optional<QRectF> iconFrame) override { panel_.open(iconFrame); }
    void openAsWindow() override { panel_.openAsWindow(); }
    void showWelcomeBack(std::optional<QRectF> iconFrame) override { welcome_.show(iconFrame); }
    void showLearnWindow() override { learn_.show(); }
    void closeLearnWindow() override { learn_.close(); }
    void announceLearningDone() override { learn_.announceDone(); }
    void showSettings() override { settings_.show(); }
    QStringList renderSnapshots(const QString& folder) override {
        return ui::renderSnapshots(bridge_, folder, version());
    }

  private:
    static QString version() {
        return versionText(QStringLiteral(VARNEL_VERSION), QStringLiteral(VARNEL_BUILD_NUMBER));
    }

    // One QML engine for every window, made when one first shows and let go 50 s after the last closed;
    // the windows go before it.
    ViewEngine engine_;
    PanelModel model_;
    PanelWindow panel_;
    WelcomeBack welcome_;
    LearnWindow learn_;
    SettingsModel settingsModel_;
    SettingsWindow settings_;
    EngineBridge& bridge_;
};

} // namespace
} // namespace varnel::ui

extern "C" Q_DECL_EXPORT varnel::ui::QuickViews*
varnel_make_quick_views(varnel::ui::EngineBridge& bridge, const varnel::ui::PanelHooks& hooks) {
    varnel::ui::drawInSoftwareUnlessChosen();
    return new varnel::ui::QuickViewsImpl(bridge, hooks);
}
