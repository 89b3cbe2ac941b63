#pragma once

#include <functional>
#include <limits>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>

namespace varnel::linux_platform {

// For callAsync: wait for the reply however long it takes (libdbus's "infinite"). It still ends in an error
// when the service leaves the bus without replying, or the connection is lost.
inline constexpr int noTimeout = std::numeric_limits<int>::max();

// Sends a method call without waiting. `done` later runs on the main loop with the reply or the error
// message, unless `context` is gone by then; on a connection that is not connected it runs at once with
// the error org.freedesktop.DBus.Error.Disconnected. With no reply within `timeout` ms (-1: QtDBus's
// default of 25 s) it gets the error org.freedesktop.DBus.Error.NoReply, and a later reply is dropped.
void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done, int timeout = -1);

bool isError(const QDBusMessage& reply);

// What a call that answers one variant (a property's Get, a setting's Read) answered, unwrapped once;
// nothing for an error or an answer of any other form.
std::optional<QVariant> variantReply(const QDBusMessage& reply);

// The error says the service could not be reached at all (not running, gone, or not answering), as
// opposed to a refusal by a running service.
bool serviceUnreachable(const QDBusMessage& error);

// The error's human-readable message, or its name when it has none; cut to 248 bytes and "…" (`clipped`),
// since it comes from outside and ends up in log lines.
QString errorText(const QDBusMessage& error);

} // namespace varnel::linux_platform
