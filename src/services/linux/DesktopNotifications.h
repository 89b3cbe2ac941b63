#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace varnel::linux_platform {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Sent without waiting;
// a desktop without a notification service simply shows nothing.
class DesktopNotifications final : public QObject {
  public:
    explicit DesktopNotifications(QDBusConnection bus) : bus_(bus) {}

    // One notification of the program, with the desktop's usual time on screen.
    void notify(const QString& summary, const QString& body);

  private:
    QDBusConnection bus_;
};

} // namespace varnel::linux_platform
