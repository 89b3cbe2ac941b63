#include "ui/SettingsWindow.h"

#include <QQuickView>

#include "ui/FixedWindow.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {

SettingsWindow::SettingsWindow(SettingsModel& model, ViewEngine* engine, QObject* parent)
    : QObject(parent), model_(model), engine_(engine) {
    model_.setActive(false);
    connect(&*engine_, &ViewEngine::releasing, this, &SettingsWindow::release);
}

SettingsWindow::~SettingsWindow() {
    release();
}

void SettingsWindow::release() {
    // The view's items belong to the engine: the view goes first.
    view_.reset();
}

void SettingsWindow::load() {
    if (view_) return;
    view_ = makeFixedWindow(engine_->engine(), QStringLiteral("Varnel Settings"),
                            QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/SettingsView.qml")), &model_);
    engine_->watch(*view_);
    // The model follows the engine only while someone can see it; closing the window only hides it.
    connect(view_.get(), &QWindow::visibleChanged, &model_, &SettingsModel::setActive);
}

void SettingsWindow::show() {
    load();
    centreAndRaise(*view_, view_->screen());
}

bool SettingsWindow::isShown() const {
    return view_ && view_->isVisible();
}

} // namespace varnel::ui
