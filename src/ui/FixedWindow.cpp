/*
 * Builds QML windows whose size follows their root item. makeFixedWindow loads the content, then
 * ties the root's width and height signals to fitToContent, which pins the window to that size.
 * centreAndRaise works from the window's current size, so the content must be fitted first.
 */
#include "ui/FixedWindow.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QtMath>

namespace varnel::ui {

std::unique_ptr<QQuickView> makeFixedWindow(QQmlEngine& engine, const QString& title, const QUrl& source,
                                            QObject* model, Qt::WindowFlags extraFlags) {
    auto view = std::make_unique<QQuickView>(&engine, nullptr);
    view->setTitle(title);
    view->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   extraFlags);
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    // Must come before setSource, which creates the root object with these values.
    view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}});
    view->setSource(source);
    QQuickItem* root = view->rootObject();
    if (!root) {
        qWarning() << source << view->errors();
        return view;
    }
    QQuickView* window = view.get();
    // The window is the context of both connections, so they end with it; the raw pointer stays
    // valid when the unique_ptr moves to the caller.
    const auto fit = [window] { fitToContent(*window); };
    QObject::connect(root, &QQuickItem::widthChanged, window, fit);
    QObject::connect(root, &QQuickItem::heightChanged, window, fit);
    fitToContent(*window);
    return view;
}

void fitToContent(QQuickView& view) {
    const QQuickItem* root = view.rootObject();
    if (!root) return;
    // A root 320.2 wide gives 321, so rounding cuts off no content.
    const QSize size(qCeil(root->width()), qCeil(root->height()));
    // Equal least and greatest sizes: window managers offer no resizing.
    view.setMinimumSize(size);
    view.setMaximumSize(size);
    view.resize(size);
}

void centreAndRaise(QQuickView& view, const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), view.size());
        frame.moveCenter(screen->availableGeometry().center());
        view.setPosition(frame.topLeft());
    }
    raise(view);
}

void raise(QQuickView& view) {
    view.show();
    view.raise();
    view.requestActivate();
}

} // namespace varnel::ui
