// The panel's QML over a PanelRig's model, loaded offscreen as the panel window shows it, with its items
// found by name and clicked as a user would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui::paneltest {

inline std::vector<std::string>* collected = nullptr;

inline void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && collected) collected->push_back(message.toStdString());
}

// The panel's view over a PanelRig's model, as the panel window shows it; every warning is a failure.
class PanelView {
  public:
    explicit PanelView(PanelRig& p) : previous_(qInstallMessageHandler(collect)) {
        collected = &warnings_;
        view_ = std::make_unique<QQuickView>(&engine_, nullptr);
        view_->setResizeMode(QQuickView::SizeViewToRootObject);
        view_->setInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(p.panel.get())}});
        view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/Panel.qml")));
        view_->show();
        EXPECT_TRUE(waitUntil([this] { return view_->isExposed(); }));
    }
    ~PanelView() {
        view_.reset();
        collected = nullptr;
        qInstallMessageHandler(previous_);
        EXPECT_EQ(warnings_, std::vector<std::string>{});
    }

    QQuickView& view() { return *view_; }

    // The item of that name among those drawn, in the panel or in one of its open menus.
    QQuickItem* find(const char* name) { return find(view_->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* shown(const char* name) {
        QQuickItem* item = nullptr;
        waitUntil([&] {
            item = find(name);
            return item && item->isVisible() && item->width() > 0;
        });
        EXPECT_TRUE(item && item->isVisible()) << name;
        return item;
    }

    void press(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, item, button, button);
    }
    void release(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, item, button, Qt::NoButton);
    }
    void click(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        QQuickItem* item = shown(name);
        if (!item) return;
        press(item, button);
        release(item, button);
    }

  private:
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    void mouse(QEvent::Type type, QQuickItem* item, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent event(type, at, view_->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view_.get(), &event);
    }

    QtMessageHandler previous_;
    std::vector<std::string> warnings_;
    QQmlEngine engine_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace varnel::ui::paneltest
