/*
 * Creates the QML engine on the first call to engine() and destroys it once an idle timer runs out
 * with no watched window visible. Showing a window stops the countdown, and hiding the last one
 * starts it.
 */
#include "ui/ViewEngine.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPixmapCache>
#include <QQmlEngine>
#include <QWindow>

#include "ui/GiveBack.h"

namespace varnel::ui {

ViewEngine::ViewEngine(std::chrono::milliseconds idleFor, QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    idle_.setInterval(idleFor);
    connect(&idle_, &QTimer::timeout, this, &ViewEngine::releaseIfIdle);
}

ViewEngine::~ViewEngine() = default;

QQmlEngine& ViewEngine::engine() {
    if (!engine_) engine_ = std::make_unique<QQmlEngine>();
    return *engine_;
}

void ViewEngine::watch(QWindow& window) {
    // Held as a QPointer, so a window its view has destroyed reads as null and anyShown() skips
    // it.
    windows_.emplace_back(&window);
    connect(&window, &QWindow::visibleChanged, this, &ViewEngine::windowShownOrHidden);
    windowShownOrHidden();
}

bool ViewEngine::anyShown() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const QPointer<QWindow>& w) { return w && w->isVisible(); });
}

void ViewEngine::windowShownOrHidden() {
    if (anyShown())
        idle_.stop();
    else if (engine_)
        idle_.start();
}

void ViewEngine::releaseIfIdle() {
    if (!engine_ || anyShown()) return;
    // A direct call can come while the countdown is still running.
    idle_.stop();
    emit releasing();
    windows_.clear();
    // What the windows' items still hold is deleted later, as they went: before the engine that made them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.reset();
    QPixmapCache::clear();
    giveBackViewsMemory();
}

} // namespace varnel::ui
