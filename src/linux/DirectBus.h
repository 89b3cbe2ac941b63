#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QObject>

#include <dbus/dbus.h>

namespace varnel::linux_platform {

// A D-Bus connection of our own, read on the main thread through libdbus. Qt's connections read on a
// thread of their own and pass each message to the main thread, a second wake-up for every signal; for
// a steady stream of signals (BlueZ sends one with every advertisement) that costs more than the work
// the signal brings. Messages here are read in place, as libdbus gives them.
//
// Handlers get messages in the order the bus sent them: the replies to calls made here and the signals
// that match the rules added here share one queue.
class DirectBus final : public QObject {
  public:
    using SignalHandler = std::function<void(DBusMessage* signal)>;
    using ReplyHandler = std::function<void(DBusMessage* reply)>;

    // The system bus (DBUS_SYSTEM_BUS_ADDRESS, else its standard place).
    static std::unique_ptr<DirectBus> system();
    // The message bus at `address`.
    static std::unique_ptr<DirectBus> at(const std::string& address);
    ~DirectBus() override;

    // False when the bus could not be reached or has gone away: calls are then answered with the error
    // org.freedesktop.DBus.Error.Disconnected.
    bool connected() const;
    // This connection's unique name on the bus; empty when not connected.
    std::string uniqueName() const;

    // Asks the bus for the signals `rule` matches, without waiting for its answer.
    void addMatch(const std::string& rule);
    // Every signal that arrives, matched by one of the rules or sent to this connection alone: the
    // handler checks the sender.
    void onSignal(SignalHandler handler) { signalHandler_ = std::move(handler); }
    // Sends `call` (taking it over) and later runs `done` from the main loop with the reply or the error,
    // never from within this call. `done` does not run once this object is gone.
    void call(DBusMessage* call, ReplyHandler done);

  private:
    explicit DirectBus(DBusConnection* connection);
    void integrate();
    void dispatchSoon();
    void dispatch();
    void answerDisconnected(DBusMessage* call, ReplyHandler done);

    static dbus_bool_t addWatch(DBusWatch* watch, void* self);
    static void removeWatch(DBusWatch* watch, void* self);
    static void toggleWatch(DBusWatch* watch, void* self);
    static dbus_bool_t addTimeout(DBusTimeout* timeout, void* self);
    static void removeTimeout(DBusTimeout* timeout, void* self);
    static void toggleTimeout(DBusTimeout* timeout, void* self);
    static void statusChanged(DBusConnection* connection, DBusDispatchStatus status, void* self);
    static DBusHandlerResult filter(DBusConnection* connection, DBusMessage* message, void* self);
    static void replied(DBusPendingCall* pending, void* self);

    DBusConnection* connection_ = nullptr;
    SignalHandler signalHandler_;
    std::set<DBusPendingCall*> pending_;
    bool handlingWatch_ = false; // a dispatch follows the watch's handling at once
    bool dispatchQueued_ = false;
};

} // namespace varnel::linux_platform
