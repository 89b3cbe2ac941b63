#include "linux/DBusCall.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "model/Text.h"

namespace varnel::linux_platform {

void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done, int timeout) {
    // A call on a connection that is not there is never answered by QtDBus: answer it ourselves, later
    // like any answer, so that nothing waits for a bus that does not exist.
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [call, done = std::move(done)] {
            if (done)
                done(call.createErrorReply(QDBusError::Disconnected,
                                           QStringLiteral("Not connected to D-Bus")));
        });
        return;
    }
    // The watcher is owned by the context, so it goes with it; otherwise it removes itself once answered.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeout), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        QDBusMessage reply = watcher->reply();
        watcher->deleteLater();
        if (done) done(reply);
    });
}

bool isError(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

std::optional<QVariant> variantReply(const QDBusMessage& reply) {
    if (isError(reply) || reply.signature() != QLatin1String("v")) return std::nullopt;
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

bool serviceUnreachable(const QDBusMessage& error) {
    static const QStringList names = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
    };
    return isError(error) && names.contains(error.errorName());
}

QString errorText(const QDBusMessage& error) {
    const QString text = error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage();
    return QString::fromStdString(clipped(text.toStdString()));
}

} // namespace varnel::linux_platform
