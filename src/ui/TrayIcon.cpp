#include "ui/TrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "ui/EngineBridge.h"
#include "ui/Symbols.h"
#include "ui/TrayMasks.h"

namespace varnel::ui {

namespace {

// The colour wherever the mask covers the pixel, as much as it covers it.
QImage painted(const QImage& mask, const QColor& colour) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return image;
}

} // namespace

QColor trayColour(const StatusImage& image, const Palette& palette) {
    // A faint colour would not stand out from the halo: faint here is the text colour at 55 % over it.
    if (image.colour && image.colour->alpha() < 255) {
        QColor faint = palette.primary;
        faint.setAlphaF(0.55f);
        return over(faint, trayHalo(palette));
    }
    if (image.colour) return *image.colour;
    QColor foreground = palette.primary;
    foreground.setAlphaF(1.0f);
    return foreground;
}

QColor trayHalo(const Palette& palette) {
    return palette.dark ? QColor(Qt::black) : QColor(Qt::white);
}

QIcon trayImage(const QString& name, const QColor& colour, const QColor& halo) {
    QIcon icon;
    for (int size : traySizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (const auto shape = trayShape(name.toStdString(), size)) {
            QPainter painter(&image);
            painter.drawImage(0, 0, painted(shape->halo, halo));
            painter.drawImage(0, 0, painted(shape->glyph, colour));
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

std::optional<QRectF> clickFrame(const QRect& iconGeometry, std::optional<QPoint> pointer) {
    if (iconGeometry.isValid() && !iconGeometry.isEmpty()) return QRectF(iconGeometry);
    if (pointer) return QRectF(QPointF(*pointer), QSizeF(0, 0));
    return std::nullopt;
}

TrayIcon::TrayIcon(EngineBridge& bridge, PanelControl& panel, std::function<void()> openSettings,
                   QObject* parent)
    : QObject(parent), bridge_(bridge), panel_(panel), openSettings_(std::move(openSettings)) {
    protection_ = menu_.addAction(QString(), this, [this] { toggleProtection(); });
    menu_.addAction(QStringLiteral("Open Panel"), this, [this] { panel_.open(frame()); });
    menu_.addAction(QStringLiteral("Settings\u2026"), this, [this] {
        if (openSettings_) openSettings_();
    });
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Quit Varnel"), this, [this] { bridge_.core().quit(); });
    icon_.setContextMenu(&menu_);
    // A right click shows the menu by itself (the tray host draws it, or Qt does for an XEmbed tray);
    // a double click is the second half of a click already handled.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            click(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(&bridge_, &EngineBridge::changed, this, &TrayIcon::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &TrayIcon::refresh);
    refresh();
}

TrayIcon::~TrayIcon() {
    icon_.setContextMenu(nullptr);
    // The items the tray host's menu was given for the actions go with them only while the menu is still
    // whole: removed here, not by the menu's own destruction, which would leave them behind.
    menu_.clear();
}

void TrayIcon::show() {
    icon_.show();
}

void TrayIcon::click(bool control) {
    const QPoint at = QCursor::pos();
    if (const QScreen* screen = QGuiApplication::screenAt(at)) clicks_[screen->name()] = at;
    if (control) return toggleProtection();
    panel_.toggle(frame());
}

std::optional<QRectF> TrayIcon::anchor() const {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    std::optional<QPoint> clicked;
    if (screen)
        if (const auto it = clicks_.find(screen->name()); it != clicks_.end()) clicked = it->second;
    return clickFrame(icon_.geometry(), clicked);
}

std::optional<QRectF> TrayIcon::frame() const {
    std::optional<QPoint> pointer;
    if (QGuiApplication::primaryScreen()) pointer = QCursor::pos();
    return clickFrame(icon_.geometry(), pointer);
}

void TrayIcon::toggleProtection() {
    Core& core = bridge_.core();
    core.setEnabled(!core.settings().enabled);
}

void TrayIcon::refresh() {
    const Core& core = bridge_.core();
    // A new image costs the tray host a redraw (and a D-Bus signal): only when it looks different.
    const Palette& palette = Theme::shared().palette();
    const Shield shield = core.shield();
    const StatusImage image = statusImage(shield, palette);
    const QColor colour = trayColour(image, palette);
    const QString name = image.trayName();
    if (name != symbol_ || colour != colour_) {
        icon_.setIcon(trayImage(name, colour, trayHalo(palette)));
        symbol_ = name;
        colour_ = colour;
    }
    const QString tip = QStringLiteral("Varnel: ") + QString::fromStdString(core.statusLine(shield));
    if (tip != icon_.toolTip()) icon_.setToolTip(tip);
    const QString toggle = core.settings().enabled ? QStringLiteral("Turn Protection Off")
                                                   : QStringLiteral("Turn Protection On");
    if (toggle != protection_->text()) protection_->setText(toggle);
}

} // namespace varnel::ui
