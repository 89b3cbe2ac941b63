#include "app/SessionBusReturn.h"

#include <utility>

#include <QDBusConnection>

namespace varnel::app {
namespace {

// Whether a session bus answers at the session address now, on a connection of its own that is closed
// again at once.
bool sessionBusAnswers() {
    const QString probe = QStringLiteral("varnel-session-probe");
    const bool up = QDBusConnection::connectToBus(QDBusConnection::SessionBus, probe).isConnected();
    QDBusConnection::disconnectFromBus(probe);
    return up;
}

} // namespace

SessionBusReturn::SessionBusReturn(std::function<void()> lost, std::function<void()> back)
    : lost_(std::move(lost)), back_(std::move(back)) {
    // Without a session bus from the start there is nothing to register again.
    if (!QDBusConnection::sessionBus().isConnected()) return;
    connect(&timer_, &QTimer::timeout, this, &SessionBusReturn::look);
    timer_.start(2000);
}

void SessionBusReturn::look() {
    if (!busLost_ && !QDBusConnection::sessionBus().isConnected()) {
        busLost_ = true;
        if (lost_) lost_();
    }
    if (!busLost_ || !sessionBusAnswers()) return;
    timer_.stop();
    if (back_) back_();
}

} // namespace varnel::app
