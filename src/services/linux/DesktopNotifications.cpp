#include "services/linux/DesktopNotifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "services/linux/DBusCall.h"

namespace varnel::linux_platform {

void DesktopNotifications::notify(const QString& summary, const QString& body, Urgency urgency) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The notification servers' urgency levels: 0 low, 1 normal, 2 critical.
    const uchar level = urgency == Urgency::low ? 0 : urgency == Urgency::critical ? 2 : 1;
    // Application name, no notification to replace, no icon, summary, body, no actions, the urgency, and
    // the server's default time on screen.
    call << QStringLiteral("Varnel") << uint(0) << QString() << summary << body << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(level)}} << int(-1);
    callAsync(bus_, call, this, nullptr);
}

} // namespace varnel::linux_platform
