#include "services/linux/DesktopNotifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "services/linux/DBusCall.h"

namespace varnel::linux_platform {

void DesktopNotifications::notify(const QString& summary, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application name, no notification to replace, no icon, summary, body, no actions, no hints, and the
    // server's default time on screen.
    call << QStringLiteral("Varnel") << uint(0) << QString() << summary << body << QStringList()
         << QVariantMap() << int(-1);
    callAsync(bus_, call, this, nullptr);
}

} // namespace varnel::linux_platform
