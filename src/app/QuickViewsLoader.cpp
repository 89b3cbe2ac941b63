/*
 * Passes view requests on to an implementation that lives in a shared library. Opening, showing
 * and drawing go through views(), which tries the load once and keeps the outcome, so after a
 * failure those calls find null and do nothing more. Closing the learn window looks at views_
 * directly and so never causes a load.
 */
#include "app/QuickViewsLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace varnel::app {

QuickViewsLoader::QuickViewsLoader(ui::EngineBridge& bridge, ui::PanelHooks hooks,
                                   std::function<void(const std::string&)> log)
    : bridge_(bridge), hooks_(std::move(hooks)), log_(std::move(log)) {}

QuickViewsLoader::~QuickViewsLoader() = default;

void QuickViewsLoader::toggle(std::optional<QRectF> iconFrame) {
    if (auto* v = views()) v->toggle(iconFrame);
}

void QuickViewsLoader::open(std::optional<QRectF> iconFrame) {
    if (auto* v = views()) v->open(iconFrame);
}

void QuickViewsLoader::openAsWindow() {
    if (auto* v = views()) v->openAsWindow();
}

void QuickViewsLoader::showWelcomeBack(std::optional<QRectF> iconFrame) {
    if (auto* v = views()) v->showWelcomeBack(iconFrame);
}

void QuickViewsLoader::showLearnWindow() {
    if (auto* v = views()) v->showLearnWindow();
}

void QuickViewsLoader::closeLearnWindow() {
    // A window that never showed has nothing to close.
    if (views_) views_->closeLearnWindow();
}

void QuickViewsLoader::announceLearningDone() {
    if (auto* v = views()) v->announceLearningDone();
}

void QuickViewsLoader::showSettings() {
    if (auto* v = views()) v->showSettings();
}

// On a failed load the list holds one entry, the folder with the reason, so a caller that reports
// the list as failures names it too.
QStringList QuickViewsLoader::renderSnapshots(const QString& folder) {
    if (auto* v = views()) return v->renderSnapshots(folder);
    return {folder + QStringLiteral(": no image drawn, the views could not be loaded")};
}

ui::QuickViews* QuickViewsLoader::views() {
    // After a failed attempt views_ is still empty, so this returns null without trying or logging
    // again.
    if (views_ || tried_) return views_.get();
    tried_ = true;
    const QDir program(QCoreApplication::applicationDirPath());
    // The library beside the program wins. Otherwise VARNEL_QUICK_DIR is taken from the program's
    // folder when relative, or as it stands when absolute.
    QString file = program.filePath(QString::fromLatin1(ui::quickViewsLibrary));
    if (!QFileInfo::exists(file))
        file = QDir(program.filePath(QStringLiteral(VARNEL_QUICK_DIR)))
                   .filePath(QString::fromLatin1(ui::quickViewsLibrary));
    // Loaded for good: its code runs until the program ends. Every symbol it takes from the program is
    // bound now, so a missing one is a clear error here rather than a crash later.
    QLibrary library(QDir::cleanPath(file));
    // Must come before resolve, which is what loads the library.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto make = reinterpret_cast<ui::MakeQuickViews>(library.resolve(ui::makeQuickViewsSymbol));
    if (!make) {
        log_("Cannot load the panel (" + library.errorString().toStdString() + ")");
        return nullptr;
    }
    views_.reset(make(bridge_, hooks_));
    return views_.get();
}

} // namespace varnel::app
