// What the fit tests measure in a drawn window: where an item shows, cut by the items clipping it, the
// rectangle a text's letters cover, and whether everything drawn stays inside without overlapping.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <gtest/gtest.h>

namespace varnel::ui::fittest {

// Where an item shows in the window: its rectangle cut by every clipping item above it; empty when it
// does not show at all.
inline QRectF drawnRect(QQuickItem* item, const QRectF& local) {
    QRectF rect = item->mapRectToScene(local);
    for (QQuickItem* above = item; above; above = above->parentItem()) {
        if (!above->isVisible() || above->opacity() <= 0) return {};
        if (above != item && above->clip()) rect &= above->mapRectToScene(above->boundingRect());
    }
    return rect;
}

// The rectangle a text's letters cover, which may be wider than its item when the text does not fit.
inline QRectF letters(QQuickItem* text) {
    const qreal w = text->property("contentWidth").toReal();
    const qreal h = text->property("contentHeight").toReal();
    const int h_align = text->property("horizontalAlignment").toInt();
    const int v_align = text->property("verticalAlignment").toInt();
    const qreal x = h_align & Qt::AlignRight     ? text->width() - w
                    : h_align & Qt::AlignHCenter ? (text->width() - w) / 2
                                                 : 0;
    const qreal y = v_align & Qt::AlignBottom    ? text->height() - h
                    : v_align & Qt::AlignVCenter ? (text->height() - h) / 2
                                                 : 0;
    return drawnRect(text, QRectF(x, y, w, h));
}

inline std::string describe(QQuickItem* item) {
    const QString text = item->property("text").toString();
    return item->metaObject()->className() + std::string(" '") +
           (text.isEmpty() ? item->objectName() : text).toStdString() + "'";
}

inline std::string where(const QRectF& r) {
    return " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Every drawn text and control that `counts` inside the window, and no two texts over each other.
inline void expectInsideAndApart(QQuickWindow& view, const std::function<bool(QQuickItem*)>& counts) {
    view.grabWindow(); // drawn once, so that every positioner has placed its items
    const QRectF window(0, 0, view.width(), view.height());
    std::vector<std::pair<QQuickItem*, QRectF>> texts;
    std::vector<QQuickItem*> all{view.contentItem()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        QQuickItem* item = all[i];
        for (QQuickItem* child : item->childItems())
            all.push_back(child);
        if (!counts(item)) continue;
        const bool isText = item->inherits("QQuickText");
        if (!isText && !item->inherits("QQuickControl")) continue;
        const QRectF rect = isText ? letters(item) : drawnRect(item, item->boundingRect());
        if (rect.isEmpty()) continue;
        EXPECT_TRUE(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
            << describe(item) << where(rect) << " leaves the window";
        if (isText && !item->property("text").toString().isEmpty()) texts.emplace_back(item, rect);
    }
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const QRectF both = texts[a].second & texts[b].second;
            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                << describe(texts[a].first) << where(texts[a].second) << " overlaps "
                << describe(texts[b].first) << where(texts[b].second);
        }
}

} // namespace varnel::ui::fittest
