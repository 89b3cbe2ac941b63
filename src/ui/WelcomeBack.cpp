#include "ui/WelcomeBack.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLibrary>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickView>
#include <cstdlib>
#include <xcb/xcb.h>

#include "ui/Bubble.h"
#include "ui/Theme.h"

namespace varnel::ui {
namespace {

constexpr int fadeInMs = 250;
constexpr int fadeOutMs = 300;

// Whether the X server's compositing manager selection (_NET_WM_CM_S<screen>) has an owner. Qt has no call
// for it; libxcb is already loaded by Qt's X11 platform plugin, so it is taken from there rather than linked.
bool x11CompositorRunning(xcb_connection_t* connection) {
    QLibrary xcb(QStringLiteral("xcb"), 1);
    const auto parseDisplay =
        reinterpret_cast<decltype(&xcb_parse_display)>(xcb.resolve("xcb_parse_display"));
    const auto internAtom = reinterpret_cast<decltype(&xcb_intern_atom)>(xcb.resolve("xcb_intern_atom"));
    const auto internAtomReply =
        reinterpret_cast<decltype(&xcb_intern_atom_reply)>(xcb.resolve("xcb_intern_atom_reply"));
    const auto selectionOwner =
        reinterpret_cast<decltype(&xcb_get_selection_owner)>(xcb.resolve("xcb_get_selection_owner"));
    const auto selectionOwnerReply = reinterpret_cast<decltype(&xcb_get_selection_owner_reply)>(
        xcb.resolve("xcb_get_selection_owner_reply"));
    if (!connection || !parseDisplay || !internAtom || !internAtomReply || !selectionOwner ||
        !selectionOwnerReply)
        return false;

    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (parseDisplay(nullptr, &host, &display, &screen)) std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        internAtomReply(connection, internAtom(connection, 1, quint16(name.size()), name.constData()),
                        nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        selectionOwnerReply(connection, selectionOwner(connection, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

WelcomeBack::WelcomeBack(std::chrono::milliseconds hideAfter, std::function<bool()> composited,
                         ViewEngine* engine, QObject* parent)
    : QObject(parent), composited_(std::move(composited)), engine_(engine) {
    connect(&*engine_, &ViewEngine::releasing, this, &WelcomeBack::release);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(hideAfter);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { hide(true); });
}

WelcomeBack::~WelcomeBack() {
    release();
}

void WelcomeBack::release() {
    // The animations drive the view's root item, and the view's items belong to the engine.
    hideTimer_.stop();
    shown_ = false;
    fadeIn_.reset();
    fadeOut_.reset();
    view_.reset();
}

bool WelcomeBack::compositorRunning() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11CompositorRunning(x11->connection());
}

void WelcomeBack::load() {
    if (view_) return;
    view_ = std::make_unique<QQuickView>(&engine_->engine(), nullptr);
    engine_->watch(*view_);
    view_->setTitle(QStringLiteral("Varnel"));
    // Never takes the focus from the application the user is in; on X11 the window manager leaves it
    // alone entirely (no decoration, no task bar entry, on every workspace).
    view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    QSurfaceFormat format = view_->format();
    format.setAlphaBufferSize(8);
    format.setSamples(4); // smooth curves for Qt Quick Shapes on the GPU
    view_->setFormat(format);
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/WelcomeBubble.qml")));
    QQuickItem* root = view_->rootObject();
    if (!root) {
        qWarning() << "WelcomeBubble:" << view_->errors();
        return;
    }
    connect(root, SIGNAL(tapped()), this, SLOT(tapped()));
    fadeIn_ = std::make_unique<QPropertyAnimation>(root, "opacity");
    fadeIn_->setDuration(fadeInMs);
    fadeIn_->setEndValue(1.0);
    fadeOut_ = std::make_unique<QPropertyAnimation>(root, "opacity");
    fadeOut_->setDuration(fadeOutMs);
    fadeOut_->setEndValue(0.0);
    connect(fadeOut_.get(), &QPropertyAnimation::finished, view_.get(), &QWindow::hide);
}

void WelcomeBack::show(std::optional<QRectF> iconFrame) {
    // Replaces any bubble at once, also one still fading out.
    hide(false);
    takeDown();
    load();
    QQuickItem* root = view_->rootObject();
    auto* body = root ? root->findChild<QQuickItem*>(QStringLiteral("bubbleBody")) : nullptr;
    if (!body) return;

    translucent_ = composited_();
    root->setProperty("translucent", translucent_);
    const QSizeF size(root->implicitWidth(), root->implicitHeight());
    const BubblePlacement place = bubblePlacement(iconFrame, size, desktopScreens());
    // Windows sit on whole points: the arrow follows the rounding so it still points at the icon's centre.
    const QPoint origin = place.origin.toPoint();
    std::optional<qreal> arrowX = place.arrowX;
    if (arrowX) *arrowX += place.origin.x() - origin.x();
    root->setProperty("arrowDown", place.arrowDown);

    const Outline outline = bubbleOutline(QRectF(QPointF(0, 0), body->size()), arrowX, place.arrowDown);
    root->setProperty("outline", svgPath(outline));
    view_->setColor(translucent_ ? QColor(Qt::transparent) : Theme::shared().window());
    view_->setMask(
        translucent_
            ? QRegion()
            : QRegion(painterPath(outline).translated(body->position()).toFillPolygon().toPolygon()));
    // A fixed size: tiling compositors float it rather than tile it.
    view_->setMinimumSize(size.toSize());
    view_->setMaximumSize(size.toSize());
    view_->setGeometry(QRect(origin, size.toSize()));

    root->setOpacity(translucent_ ? 0.0 : 1.0);
    view_->show();
    view_->raise();
    if (translucent_) fadeIn_->start();
    shown_ = true;
    hideTimer_.start();
}

void WelcomeBack::hide(bool animated) {
    hideTimer_.stop();
    if (!shown_) return;
    shown_ = false;
    if (!animated || !translucent_) return takeDown();
    fadeIn_->stop();
    fadeOut_->setStartValue(view_->rootObject()->opacity());
    fadeOut_->start();
}

void WelcomeBack::tapped() {
    hide(true);
}

void WelcomeBack::takeDown() {
    if (!view_) return;
    if (fadeIn_) fadeIn_->stop();
    if (fadeOut_) fadeOut_->stop();
    view_->hide();
}

} // namespace varnel::ui
