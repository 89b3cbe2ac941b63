// The baseline the tray benchmark holds Varnel's open panel against: one Qt Quick window with the modules
// the panel uses (Controls, Layouts, Shapes), in a Qt Widgets application as Varnel is one (its status icon
// and text prompt are widgets), drawn in software as Varnel draws its windows, and fed the BlueZ signals
// Varnel is fed.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "BareSignals.h"

namespace {

const char* window = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
ApplicationWindow {
    visible: true
    width: 320; height: 600
    title: "bare"
    ColumnLayout {
        anchors.fill: parent
        Label { text: "Locking in 8s"; font.pixelSize: 17 }
        Button { text: "Learn My Range…" }
        Shape {
            Layout.fillWidth: true; Layout.preferredHeight: 60
            ShapePath { strokeColor: "green"; startX: 0; startY: 30; PathLine { x: 280; y: 30 } }
        }
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlApplicationEngine engine;
    engine.loadData(window);
    BareSignals bluez;
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
