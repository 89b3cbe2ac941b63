// The panel's QML over a PanelRig's model, loaded offscreen as the panel window shows it, with its items
// found by name and clicked as a user would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "PanelRig.h"
#include "QuickProbe.h"

namespace varnel::ui::paneltest {

// The panel's view over a PanelRig's model, as the panel window shows it; every warning is a failure.
class PanelView {
  public:
    explicit PanelView(PanelRig& p) {
        view_ = std::make_unique<QQuickView>(&engine_, nullptr);
        view_->setResizeMode(QQuickView::SizeViewToRootObject);
        view_->setInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(p.panel.get())}});
        view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/Panel.qml")));
        view_->show();
        EXPECT_TRUE(waitFor([this] { return view_->isExposed(); }));
    }
    ~PanelView() { view_.reset(); }

    QQuickView& view() { return *view_; }

    // The item of that name among those drawn, in the panel or in one of its open menus.
    QQuickItem* find(const char* name) { return quicktest::find(*view_, name); }
    QQuickItem* shown(const char* name) { return quicktest::shown(*view_, name); }
    void press(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        quicktest::mouse(*view_, QEvent::MouseButtonPress, item, button);
    }
    void release(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        quicktest::mouse(*view_, QEvent::MouseButtonRelease, item, button);
    }
    void click(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        quicktest::click(*view_, name, button);
    }
    void hover(QQuickItem* item) { quicktest::hover(*view_, item); }

  private:
    // Declared first: it outlives the view, so warnings while the view goes count too.
    quicktest::NoWarnings quiet_;
    QQmlEngine engine_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace varnel::ui::paneltest
