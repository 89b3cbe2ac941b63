#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QSystemTrayIcon>

#include "engine/Core.h"
#include "ui/QuickViews.h"
#include "ui/Theme.h"
#include "ui/models/StatusImage.h"

namespace varnel::ui {

class EngineBridge;

// The colour the status icon draws a state's image in: its own, or for a template image the desktop's text
// colour in the current appearance, at full opacity; a faint colour as the text colour at 55 % over the halo.
QColor trayColour(const StatusImage& image, const Palette& palette);
// The colour of the halo around the image: white in the light appearance, black in the dark. A dark icon
// on a dark bar (or a light one on a light bar) still shows its shape.
QColor trayHalo(const Palette& palette);
// The tray image of that name (see TrayMasks.h) in one colour over its halo, at the sizes tray hosts ask
// for.
QIcon trayImage(const QString& name, const QColor& colour, const QColor& halo);

// Where a click on the icon came from, for placing the panel: the icon's frame when the tray tells it,
// else the pointer's position as an empty rectangle, else nothing.
std::optional<QRectF> clickFrame(const QRect& iconGeometry, std::optional<QPoint> pointer);

// The status icon in the desktop's tray: its image follows the protection state, a left click opens or
// closes the panel, a Control+click or the menu's first item switches protection.
class TrayIcon : public QObject {
    Q_OBJECT
  public:
    // `openSettings` is run by the menu's "Settings…"; empty does nothing.
    TrayIcon(EngineBridge& bridge, PanelControl& panel, std::function<void()> openSettings,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon in the tray, now or as soon as one appears.
    void show();
    // A left click on the icon; with Control held it switches protection and leaves the panel alone.
    void click(bool control);
    // Where the icon is, for a panel that opens from it: its frame when the tray tells it, else the pointer.
    std::optional<QRectF> frame() const;
    // Where windows that open by themselves (the panel a second copy asks for, the welcome-back bubble)
    // point at: the icon's frame when the tray tells it, else where the icon was last clicked on the
    // screen the pointer is on, else nothing (a corner of the screen).
    std::optional<QRectF> anchor() const;

    QSystemTrayIcon& icon() { return icon_; }
    const QSystemTrayIcon& icon() const { return icon_; }
    QMenu& menu() { return menu_; }
    // The name of the image drawn last (see StatusImage::trayName); for tests.
    const QString& symbol() const { return symbol_; }

  private:
    void refresh();
    void toggleProtection();

    EngineBridge& bridge_;
    PanelControl& panel_;
    std::function<void()> openSettings_;
    // The menu goes after the icon that shows it.
    QMenu menu_;
    QAction* protection_ = nullptr;
    QSystemTrayIcon icon_;
    QString symbol_;
    QColor colour_;
    // The last click on the icon, by screen name: StatusNotifier hosts do not say where the icon is.
    std::map<QString, QPoint> clicks_;
};

} // namespace varnel::ui
