/*
 * Ties each answer to the state of the service at the time of asking: read() and an owner change
 * both raise generation_, and an answer is passed on only while its number is still the current
 * one. Signals go straight to their hook and leave the counter alone, so a hook that holds a
 * signal to be newer than a waiting read has to call dropRead() itself.
 */
#include "linux/DBusFollower.h"

#include "linux/DBusCall.h"

namespace varnel::linux_platform {

DBusFollower::DBusFollower(QDBusConnection bus, QDBusMessage call, const QString& signalPath,
                           const QString& signalInterface, const QString& signalName, Hooks hooks)
    : bus_(bus), read_(call), hooks_(std::move(hooks)),
      watcher_(read_.service(), bus_, QDBusServiceWatcher::WatchForOwnerChange),
      signal_(bus_, read_.service(), signalPath, signalInterface, signalName, [this](const QDBusMessage& m) {
          if (hooks_.signalled) hooks_.signalled(m);
      }) {
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // What the old owner said went with it; a new one starts from scratch. With none, a read
                // still waiting is answered by the going.
                ++generation_;
                const bool present = !newOwner.isEmpty();
                if (!present) reading_ = false;
                // The hook runs before read(), so state cleared in it is gone before the new
                // owner's answer can come.
                if (hooks_.ownerChanged) hooks_.ownerChanged(present);
                if (present) read();
            });
}

void DBusFollower::read() {
    const std::uint64_t generation = ++generation_;
    reading_ = true;
    callAsync(bus_, read_, this, [this, generation](const QDBusMessage& reply) {
        // Two reads in a row take the numbers 1 and 2: the answer to the first finds 2 here and
        // returns, with reading_ still true for the second.
        if (generation != generation_) return;
        reading_ = false;
        if (hooks_.answered) hooks_.answered(reply);
    });
}

void DBusFollower::dropRead() {
    ++generation_;
    reading_ = false;
}

} // namespace varnel::linux_platform
