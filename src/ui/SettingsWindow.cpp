#include "ui/SettingsWindow.h"

#include <QQmlEngine>
#include <QQuickView>

#include "ui/FixedWindow.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {

SettingsWindow::SettingsWindow(SettingsModel& model, QObject* parent) : QObject(parent), model_(model) {
    model_.setActive(false);
}

SettingsWindow::~SettingsWindow() {
    // The view's items belong to the engine: the view goes first.
    view_.reset();
    engine_.reset();
}

void SettingsWindow::load() {
    if (view_) return;
    engine_ = std::make_unique<QQmlEngine>();
    view_ = makeFixedWindow(*engine_, QStringLiteral("Varnel Settings"),
                            QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/SettingsView.qml")), &model_);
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
