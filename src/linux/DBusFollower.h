#pragma once

#include <cstdint>
#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include "linux/DBusSignal.h"

namespace varnel::linux_platform {

// Follows what one service on the bus says of one thing: asked with one call when the service appears
// (and whenever asked again), told of changes by one of its signals, and forgotten with its owner. Answers
// to reads made before the service last changed hands are dropped.
class DBusFollower final : public QObject {
  public:
    struct Hooks {
        // The answer to the newest read: its reply or the error.
        std::function<void(const QDBusMessage& reply)> answered;
        // The signal, from the service's owner of the time; the hook checks its signature.
        std::function<void(const QDBusMessage& signal)> signalled;
        // The service changed hands; `present`: it has an owner now, which is read right after.
        std::function<void(bool present)> ownerChanged;
    };

    // `call` is the call that asks, and names the service. The signal is `signalName` of `signalInterface`
    // at `signalPath` (every path when empty).
    DBusFollower(QDBusConnection bus, QDBusMessage call, const QString& signalPath,
                 const QString& signalInterface, const QString& signalName, Hooks hooks);

    // Asks again (not done at construction); an answer still to come to an earlier read is dropped.
    void read();
    // Drops the answer still to come: what a signal just said is newer.
    void dropRead();
    // A read is waiting for its answer.
    bool reading() const { return reading_; }

  private:
    QDBusConnection bus_;
    QDBusMessage read_;
    Hooks hooks_;
    QDBusServiceWatcher watcher_;
    DBusSignal signal_;
    bool reading_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace varnel::linux_platform
