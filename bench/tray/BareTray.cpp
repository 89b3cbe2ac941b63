// The baseline the tray benchmarks hold Varnel against: a bare Qt program in the tray that subscribes to
// the BlueZ signals Varnel follows, with empty handlers. Nothing else: no timer of its own.
#include <QApplication>
#include <QDBusConnection>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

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
