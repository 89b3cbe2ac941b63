/*
 * Runs a private libdbus connection on the Qt event loop. libdbus announces the sockets and
 * timeouts it waits for through static callbacks, which turn them into socket notifiers and
 * timers; when a notifier fires, libdbus moves the bytes and dispatch() then delivers the queued
 * messages, signals to filter() and answers to replied(). The callbacks get the object as a raw
 * pointer, so the destructor has to detach them. Without a connection the object still works: a
 * call is then answered with a Disconnected error from the loop.
 */
#include "linux/DirectBus.h"

#include <QSocketNotifier>
#include <QTimer>

namespace varnel::linux_platform {
namespace {

// What a watch of libdbus has on our loop: a notifier for each way it waits on its socket.
// Handling a watch or timeout may remove it, from inside the notifier's or timer's own signal: both go
// at the next turn of the loop.
struct WatchNotifiers {
    std::unique_ptr<QSocketNotifier> read, write;
    ~WatchNotifiers() {
        // release() keeps the unique_ptrs from deleting the notifiers at once. They are disabled
        // first, so that none fires for a removed watch before its deferred deletion.
        for (auto* n : {read.release(), write.release()})
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
    }
};

// What an unanswered call needs when its reply comes. libdbus holds it as the data of the notify
// function and frees it with the pending call.
struct Waiting {
    DirectBus* bus;
    DirectBus::ReplyHandler done;
};

WatchNotifiers* notifiers(DBusWatch* watch) {
    return static_cast<WatchNotifiers*>(dbus_watch_get_data(watch));
}

void enable(DBusWatch* watch) {
    auto* n = notifiers(watch);
    if (!n) return;
    const bool on = dbus_watch_get_enabled(watch);
    if (n->read) n->read->setEnabled(on);
    if (n->write) n->write->setEnabled(on);
}

void arm(DBusTimeout* timeout) {
    auto* timer = static_cast<QTimer*>(dbus_timeout_get_data(timeout));
    if (!timer) return;
    if (dbus_timeout_get_enabled(timeout))
        timer->start(dbus_timeout_get_interval(timeout));
    else
        timer->stop();
}

DBusConnection* open(DBusConnection* connection) {
    // On a connection from dbus_bus_get_private, libdbus would otherwise end the whole process
    // when the bus goes away.
    if (connection) dbus_connection_set_exit_on_disconnect(connection, false);
    return connection;
}

} // namespace

// Never returns null: when the bus cannot be reached, the object holds no connection and
// connected() is false.
std::unique_ptr<DirectBus> DirectBus::system() {
    DBusError error = DBUS_ERROR_INIT;
    DBusConnection* connection = open(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error));
    dbus_error_free(&error);
    return std::unique_ptr<DirectBus>(new DirectBus(connection));
}

std::unique_ptr<DirectBus> DirectBus::at(const std::string& address) {
    DBusError error = DBUS_ERROR_INIT;
    DBusConnection* connection = open(dbus_connection_open_private(address.c_str(), &error));
    // A connection opened by address must register with the bus itself to get its unique name,
    // which dbus_bus_get_private does on its own. A private connection also has to be closed
    // before its last reference is dropped.
    if (connection && !dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    return std::unique_ptr<DirectBus>(new DirectBus(connection));
}

DirectBus::DirectBus(DBusConnection* connection) : connection_(connection) {
    if (connection_) integrate();
}

DirectBus::~DirectBus() {
    // Cancelling keeps replied() from running for an object that is going away; handlers still
    // waiting are dropped without an answer.
    for (DBusPendingCall* pending : pending_) {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
    if (!connection_) return;
    dbus_connection_remove_filter(connection_, &DirectBus::filter, this);
    // Taken away before the close, which can itself report a new dispatch status.
    dbus_connection_set_dispatch_status_function(connection_, nullptr, nullptr, nullptr);
    dbus_connection_close(connection_); // removes the watches and timeouts, through the functions below
    dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_unref(connection_);
}

void DirectBus::integrate() {
    dbus_connection_add_filter(connection_, &DirectBus::filter, this, nullptr);
    // libdbus calls addWatch from in here for the watches the connection already has, and likewise
    // addTimeout below.
    dbus_connection_set_watch_functions(connection_, &DirectBus::addWatch, &DirectBus::removeWatch,
                                        &DirectBus::toggleWatch, this, nullptr);
    dbus_connection_set_timeout_functions(connection_, &DirectBus::addTimeout, &DirectBus::removeTimeout,
                                          &DirectBus::toggleTimeout, this, nullptr);
    dbus_connection_set_dispatch_status_function(connection_, &DirectBus::statusChanged, this, nullptr);
    // The bus's greeting may already wait in the queue.
    dispatchSoon();
}

bool DirectBus::connected() const {
    return connection_ && dbus_connection_get_is_connected(connection_);
}

std::string DirectBus::uniqueName() const {
    const char* name = connection_ ? dbus_bus_get_unique_name(connection_) : nullptr;
    return name ? name : "";
}

void DirectBus::addMatch(const std::string& rule) {
    // With no error argument, libdbus sends the rule without waiting for the bus's answer: the
    // loop is not blocked, and a refused rule goes unreported.
    if (connected()) dbus_bus_add_match(connection_, rule.c_str(), nullptr);
}

// Takes over the caller's reference to `call`: it is dropped here once sent, or in
// answerDisconnected.
void DirectBus::call(DBusMessage* call, ReplyHandler done) {
    DBusPendingCall* pending = nullptr;
    // libdbus can report success and still leave `pending` null when the connection is already
    // lost, hence the last check.
    if (!connected() ||
        !dbus_connection_send_with_reply(connection_, call, &pending, DBUS_TIMEOUT_USE_DEFAULT) || !pending)
        return answerDisconnected(call, std::move(done));
    dbus_message_unref(call);
    auto* waiting = new Waiting{this, std::move(done)};
    dbus_pending_call_set_notify(pending, &DirectBus::replied, waiting,
                                 [](void* data) { delete static_cast<Waiting*>(data); });
    // The set holds the reference that came with the pending call; replied() or the destructor
    // gives it back.
    pending_.insert(pending);
    // The reply may have come in while the notification was set.
    if (dbus_pending_call_get_completed(pending)) dispatchSoon();
}

void DirectBus::answerDisconnected(DBusMessage* call, ReplyHandler done) {
    // An error of our own: the call was never sent, so it has no serial to answer.
    dbus_message_unref(call);
    const char* why = "Not connected to the message bus";
    DBusMessage* reply = dbus_message_new(DBUS_MESSAGE_TYPE_ERROR);
    dbus_message_set_error_name(reply, DBUS_ERROR_DISCONNECTED);
    dbus_message_append_args(reply, DBUS_TYPE_STRING, &why, DBUS_TYPE_INVALID);
    // Left to the loop, so that call() has returned before the handler runs.
    QTimer::singleShot(0, this, [reply, done = std::move(done)] {
        if (done) done(reply);
        dbus_message_unref(reply);
    });
}

void DirectBus::replied(DBusPendingCall* pending, void* data) {
    auto* waiting = static_cast<Waiting*>(data);
    DirectBus* self = waiting->bus;
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    // Moved out because the unref below frees `waiting`. The handler comes after all bookkeeping,
    // since it may end this object; only the local reply is touched after it.
    ReplyHandler done = std::move(waiting->done);
    self->pending_.erase(pending);
    dbus_pending_call_unref(pending); // frees `waiting`
    if (reply && done) done(reply);
    if (reply) dbus_message_unref(reply);
}

DBusHandlerResult DirectBus::filter(DBusConnection*, DBusMessage* message, void* data) {
    auto* self = static_cast<DirectBus*>(data);
    if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL && self->signalHandler_)
        self->signalHandler_(message);
    // Signals are only looked at here, so libdbus goes on with its own handling of the message.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void DirectBus::dispatchSoon() {
    // One queued turn serves any number of requests, since dispatch() empties the queue. While a
    // watch is being handled none is needed: its notifier calls dispatch() right afterwards.
    if (dispatchQueued_ || handlingWatch_) return;
    dispatchQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        dispatchQueued_ = false;
        dispatch();
    });
}

void DirectBus::dispatch() {
    if (!connection_) return;
    // A handler may end this object (a central made and dropped in one turn): hold the connection.
    DBusConnection* connection = dbus_connection_ref(connection_);
    // Each round delivers at most one message. The loop uses the local pointer and no member, as
    // the object may be gone after any round.
    while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    dbus_connection_unref(connection);
}

void DirectBus::statusChanged(DBusConnection*, DBusDispatchStatus status, void* data) {
    // Called from inside libdbus, which must not be re-entered from here.
    if (status == DBUS_DISPATCH_DATA_REMAINS) static_cast<DirectBus*>(data)->dispatchSoon();
}

dbus_bool_t DirectBus::addWatch(DBusWatch* watch, void* data) {
    auto* self = static_cast<DirectBus*>(data);
    auto* n = new WatchNotifiers;
    const int fd = dbus_watch_get_unix_fd(watch);
    const unsigned flags = dbus_watch_get_flags(watch);
    // A QSocketNotifier waits in one direction only, so a watch flagged both readable and writable
    // gets two on the same descriptor.
    auto notifier = [&](QSocketNotifier::Type type, unsigned condition) {
        auto out = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(out.get(), &QSocketNotifier::activated, self, [self, watch, condition] {
            self->handlingWatch_ = true;
            dbus_watch_handle(watch, condition);
            self->handlingWatch_ = false;
            // Must stay the last step, because a message handler run from it may end the object.
            self->dispatch();
        });
        return out;
    };
    if (flags & DBUS_WATCH_READABLE) n->read = notifier(QSocketNotifier::Read, DBUS_WATCH_READABLE);
    if (flags & DBUS_WATCH_WRITABLE) n->write = notifier(QSocketNotifier::Write, DBUS_WATCH_WRITABLE);
    // From here on libdbus owns the notifiers: the function given runs when the data is replaced,
    // as removeWatch does with null, or when the watch is freed.
    dbus_watch_set_data(watch, n, [](void* d) { delete static_cast<WatchNotifiers*>(d); });
    // A QSocketNotifier starts enabled but a watch may not be, and a write notifier left on would
    // fire whenever the socket can take data.
    enable(watch);
    return true;
}

void DirectBus::removeWatch(DBusWatch* watch, void*) {
    dbus_watch_set_data(watch, nullptr, nullptr);
}

void DirectBus::toggleWatch(DBusWatch* watch, void*) {
    enable(watch);
}

dbus_bool_t DirectBus::addTimeout(DBusTimeout* timeout, void* data) {
    auto* timer = new QTimer(static_cast<DirectBus*>(data));
    // Repeating, because a libdbus timeout is due again after each interval until it is disabled
    // or removed.
    timer->setSingleShot(false);
    QObject::connect(timer, &QTimer::timeout, [timeout] { dbus_timeout_handle(timeout); });
    dbus_timeout_set_data(timeout, timer, [](void* t) {
        auto* timer = static_cast<QTimer*>(t);
        // The timer lives on until the loop deletes it, so without the stop it could still fire
        // for a timeout that libdbus has freed.
        timer->stop();
        timer->deleteLater();
    });
    arm(timeout);
    return true;
}

// Replacing the data runs the function given in addTimeout, which disposes of the timer.
void DirectBus::removeTimeout(DBusTimeout* timeout, void*) {
    dbus_timeout_set_data(timeout, nullptr, nullptr);
}

void DirectBus::toggleTimeout(DBusTimeout* timeout, void*) {
    // Starting a running timer again restarts it, so a changed interval takes effect here too.
    arm(timeout);
}

} // namespace varnel::linux_platform
