// The baseline the tray benchmark holds idle Varnel against: the least a Qt program with the same job can
// cost. A tray icon, a timer every second, and empty handlers on the BlueZ signals Varnel follows.
#include <QApplication>
#include <QDBusConnection>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

class Ignore final : public QObject {
    Q_OBJECT
  public slots:
    void signal(const QDBusMessage&) {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap image(22, 22);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(4, 4, 14, 14, Qt::black);
    QSystemTrayIcon icon{QIcon(image)};
    icon.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(1000);
    Ignore ignore;
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString bluez = QStringLiteral("org.bluez");
    bus.connect(bluez, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                QStringLiteral("InterfacesAdded"), &ignore, SLOT(signal(QDBusMessage)));
    bus.connect(bluez, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                QStringLiteral("InterfacesRemoved"), &ignore, SLOT(signal(QDBusMessage)));
    bus.connect(bluez, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), &ignore, SLOT(signal(QDBusMessage)));
    return app.exec();
}

#include "BareTray.moc"
