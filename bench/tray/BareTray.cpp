// The baseline the tray benchmarks hold Varnel against: a bare Qt program in the tray that subscribes to
// the BlueZ signals Varnel follows, with empty handlers. Nothing else: no timer of its own.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "BareSignals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap image(22, 22);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(4, 4, 14, 14, Qt::black);
    QSystemTrayIcon icon{QIcon(image)};
    icon.show();
    BareSignals bluez;
    return app.exec();
}
