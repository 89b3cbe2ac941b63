#include "ui/SettingsWindow.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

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
    view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
    view_->setTitle(QStringLiteral("Varnel Settings"));
    view_->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    view_->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/SettingsView.qml")));
    if (QQuickItem* root = view_->rootObject()) {
        // The window is as tall as its content, also when a row shows or hides.
        connect(root, &QQuickItem::heightChanged, this, &SettingsWindow::fitContent);
        connect(root, &QQuickItem::widthChanged, this, &SettingsWindow::fitContent);
    } else {
        qWarning() << "SettingsView:" << view_->errors();
    }
    // The model follows the engine only while someone can see it; closing the window only hides it.
    connect(view_.get(), &QWindow::visibleChanged, &model_, &SettingsModel::setActive);
    fitContent();
}

void SettingsWindow::fitContent() {
    const QQuickItem* root = view_->rootObject();
    if (!root) return;
    const QSize size = QSizeF(root->width(), root->height()).toSize();
    // Equal least and greatest sizes: window managers offer no resizing.
    view_->setMinimumSize(size);
    view_->setMaximumSize(size);
    view_->resize(size);
}

void SettingsWindow::show() {
    load();
    const QScreen* screen = view_->screen() ? view_->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), view_->size());
        frame.moveCenter(screen->availableGeometry().center());
        view_->setPosition(frame.topLeft());
    }
    view_->show();
    view_->raise();
    view_->requestActivate();
}

bool SettingsWindow::isShown() const {
    return view_ && view_->isVisible();
}

} // namespace varnel::ui
