// What the bare programs do in place of Varnel's work: they take the BlueZ signals Varnel follows on the
// system bus, all of them delivered to them as to Varnel, and do nothing with them.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

class BareSignals final : public QObject {
    Q_OBJECT
  public:
    BareSignals() {
        QDBusConnection bus = QDBusConnection::systemBus();
        const QString bluez = QStringLiteral("org.bluez");
        const QString objects = QStringLiteral("org.freedesktop.DBus.ObjectManager");
        bus.connect(bluez, QStringLiteral("/"), objects, QStringLiteral("InterfacesAdded"), this,
                    SLOT(signal(QDBusMessage)));
        bus.connect(bluez, QStringLiteral("/"), objects, QStringLiteral("InterfacesRemoved"), this,
                    SLOT(signal(QDBusMessage)));
        bus.connect(bluez, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this, SLOT(signal(QDBusMessage)));
    }

  public slots:
    void signal(const QDBusMessage&) {}
};
