// What the view tests do with a Qt Quick window shown offscreen: find its items by name, wait for one to
// show, click it as a user would, and fail on any warning Qt reports meanwhile.
#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui::quicktest {

inline std::vector<std::string>* collected = nullptr;

inline void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform has no window manager: it cannot raise a window or pass its size limits on.
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (type != QtDebugMsg && type != QtInfoMsg && collected) collected->push_back(message.toStdString());
}

// Every warning while it lives is a failure.
class NoWarnings {
  public:
    NoWarnings() : previous_(qInstallMessageHandler(collect)) { collected = &warnings_; }
    ~NoWarnings() {
        collected = nullptr;
        qInstallMessageHandler(previous_);
        EXPECT_EQ(warnings_, std::vector<std::string>{});
    }
    NoWarnings(const NoWarnings&) = delete;
    NoWarnings& operator=(const NoWarnings&) = delete;

  private:
    QtMessageHandler previous_;
    std::vector<std::string> warnings_;
};

inline QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// The item of that name among those drawn in the window (its open menus and pop-ups included).
inline QQuickItem* find(QQuickWindow& view, const char* name) {
    return find(view.contentItem(), QString::fromLatin1(name));
}

// The item of that name once it shows with a width; a failure when it does not.
inline QQuickItem* shown(QQuickWindow& view, const char* name) {
    QQuickItem* item = nullptr;
    test::waitFor([&] {
        item = find(view, name);
        return item && item->isVisible() && item->width() > 0;
    });
    EXPECT_TRUE(item && item->isVisible()) << name;
    return item;
}

// A press or a release of the mouse button in the item's middle.
inline void mouse(QQuickWindow& view, QEvent::Type type, QQuickItem* item, Qt::MouseButton button) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// The pointer moved onto the item's middle, no button pressed.
inline void hover(QQuickWindow& view, QQuickItem* item) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

inline void click(QQuickWindow& view, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    mouse(view, QEvent::MouseButtonPress, item, button);
    mouse(view, QEvent::MouseButtonRelease, item, button);
}

// Clicks the item of that name once it shows.
inline void click(QQuickWindow& view, const char* name, Qt::MouseButton button = Qt::LeftButton) {
    if (QQuickItem* item = shown(view, name)) click(view, item, button);
}

// Whether the item of that name is drawn whole inside the window.
inline bool inside(QQuickWindow& view, const char* name) {
    QQuickItem* item = find(view, name);
    return item &&
           QRectF(0, 0, view.width(), view.height()).contains(item->mapRectToScene(item->boundingRect()));
}

} // namespace varnel::ui::quicktest
