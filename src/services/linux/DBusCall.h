#pragma once

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace varnel::linux_platform {

// Sends a method call without waiting. `done` later runs on the main loop with the reply or the error
// message, unless `context` is gone by then; on a connection that is not connected it runs at once with
// the error org.freedesktop.DBus.Error.Disconnected.
void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done);

bool isError(const QDBusMessage& reply);

// The error says the service could not be reached at all (not running, gone, or not answering), as
// opposed to a refusal by a running service.
bool serviceUnreachable(const QDBusMessage& error);

// The error's human-readable message, or its name when it has none.
QString errorText(const QDBusMessage& error);

} // namespace varnel::linux_platform
