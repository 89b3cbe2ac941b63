#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Sent without waiting;
// a desktop without a notification service simply shows nothing.
class DesktopNotifications final : public QObject, public Notifier {
  public:
    explicit DesktopNotifications(QDBusConnection bus) : bus_(bus) {}

    // One notification of the program, with the desktop's usual time on screen; a critical one stays until
    // the user closes it.
    void notify(const QString& summary, const QString& body, Urgency urgency = Urgency::normal);
    void notify(const std::string& title, const std::string& body, Urgency urgency) override {
        notify(QString::fromStdString(title), QString::fromStdString(body), urgency);
    }

  private:
    QDBusConnection bus_;
};

} // namespace varnel::linux_platform
