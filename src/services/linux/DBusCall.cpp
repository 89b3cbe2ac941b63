#include "services/linux/DBusCall.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace varnel::linux_platform {

namespace {

// At most `limit` bytes of UTF-8, "…" included when it had to be cut: the cut falls between characters.
QString capped(const QString& text, qsizetype limit = 248) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= limit) return text;
    const QByteArray ellipsis = QStringLiteral("\u2026").toUtf8();
    qsizetype end = limit - ellipsis.size();
    while (end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80) --end; // a continuation byte: inside a character
    return QString::fromUtf8(utf8.left(end) + ellipsis);
}

} // namespace

void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done, int timeout) {
    // A call on a connection that is not there is never answered by QtDBus: answer it ourselves, later
    // like any answer, so that nothing waits for a bus that does not exist.
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [call, done = std::move(done)] {
            if (done) done(call.createErrorReply(QDBusError::Disconnected, QStringLiteral("Not connected to D-Bus")));
        });
        return;
    }
    // The watcher is owned by the context, so it goes with it; otherwise it removes itself once answered.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeout), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         QDBusMessage reply = watcher->reply();
                         watcher->deleteLater();
                         if (done) done(reply);
                     });
}

bool isError(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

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
    return capped(error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage());
}

} // namespace varnel::linux_platform
