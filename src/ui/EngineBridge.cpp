#include "ui/EngineBridge.h"

#include <QAbstractEventDispatcher>

namespace varnel::ui {

EngineBridge::EngineBridge(Core& core, Estimator estimator, QObject* parent)
    : QObject(parent), core_(core), estimator_(std::move(estimator)) {
    std::weak_ptr<bool> alive = alive_;
    core_.observe([this, alive] {
        if (alive.lock()) pending_ = true;
    });
    // Once per turn of the event loop, before it waits (or, where it does not wait, as it goes on): no event
    // of its own, so a reading costs an idle program no extra turn of the loop.
    auto* loop = QAbstractEventDispatcher::instance();
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &EngineBridge::flush);
    connect(loop, &QAbstractEventDispatcher::awake, this, &EngineBridge::flush);
}

EngineBridge::~EngineBridge() = default;

void EngineBridge::flush() {
    if (!pending_) return;
    pending_ = false;
    emit changed();
}

} // namespace varnel::ui
