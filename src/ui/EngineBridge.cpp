#include "ui/EngineBridge.h"

#include <QTimer>

namespace varnel::ui {

EngineBridge::EngineBridge(Core& core, QObject* parent) : QObject(parent), core_(core) {
    std::weak_ptr<bool> alive = alive_;
    core_.observe([this, alive] {
        if (alive.lock()) published();
    });
}

EngineBridge::~EngineBridge() = default;

void EngineBridge::published() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        emit changed();
    });
}

} // namespace varnel::ui
