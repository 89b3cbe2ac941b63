#include "linux/DesktopNotifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "linux/DBusCall.h"

namespace varnel::linux_platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

QDBusMessage DesktopNotifications::notifyCall(const Note& note, std::uint32_t replaces) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The notification servers' urgency levels: 0 low, 1 normal, 2 critical.
    const uchar level = note.urgency == Urgency::low ? 0 : note.urgency == Urgency::critical ? 2 : 1;
    // Application name, the notification to replace, the program's icon (by its theme name, as the menu
    // entry has it), summary, body, no actions, the urgency and the menu entry (so the desktop groups and
    // themes them as the program's), and the server's default time on screen.
    call << QStringLiteral("Varnel") << uint(replaces) << QStringLiteral("tolvane.varnel") << note.summary
         << note.body << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(level)},
                        {QStringLiteral("desktop-entry"), QStringLiteral("tolvane.varnel")}}
         << int(-1);
    return call;
}

void DesktopNotifications::send(const Note& note, std::uint32_t replaces,
                                std::function<void(const QDBusMessage&)> answered) {
    // The answer is waited for however late it comes: a late one still names a notification that is on
    // screen. When the service leaves the bus without answering, the bus answers NoReply in its place.
    callAsync(bus_, notifyCall(note, replaces), this, std::move(answered), noTimeout);
}

bool DesktopNotifications::notifyBeforeExit(const QString& summary, const QString& body) {
    return bus_.call(notifyCall({summary, body, Urgency::normal}, 0), QDBus::Block, 3000).type() ==
           QDBusMessage::ReplyMessage;
}

void DesktopNotifications::notify(const QString& summary, const QString& body, Urgency urgency,
                                  Undelivered undelivered) {
    // Only a real failure is reported: a server that answers late has shown it.
    send({summary, body, urgency}, 0, [undelivered = std::move(undelivered)](const QDBusMessage& reply) {
        if (undelivered && isError(reply)) undelivered(errorText(reply).toStdString());
    });
}

void DesktopNotifications::replace(const std::string& title, const std::string& body, Urgency urgency) {
    wish_ = Note{QString::fromStdString(title), QString::fromStdString(body), urgency};
    carryOut();
}

void DesktopNotifications::withdraw() {
    wish_ = std::optional<Note>();
    carryOut();
}

void DesktopNotifications::carryOut() {
    while (!sending_ && wish_) {
        const std::optional<Note> note = *wish_;
        wish_.reset();
        if (!note) {
            if (standing_ != 0) {
                QDBusMessage call = QDBusMessage::createMethodCall(service, path, service,
                                                                   QStringLiteral("CloseNotification"));
                call << uint(standing_);
                callAsync(bus_, call, this, nullptr);
            }
            standing_ = 0;
            continue;
        }
        // Only the answer names the notification, and one left unnamed could never be taken back; the
        // wishes behind a service that leaves without answering go on with its NoReply, and one that stays
        // and never answers would not show them either.
        sending_ = true;
        send(*note, standing_, [this](const QDBusMessage& reply) {
            sending_ = false;
            standing_ = isError(reply) ? 0 : reply.arguments().value(0).toUInt();
            carryOut();
        });
    }
}

} // namespace varnel::linux_platform
