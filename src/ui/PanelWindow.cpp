#include "ui/PanelWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include "ui/FixedWindow.h"
#include "ui/Placement.h"

namespace varnel::ui {
namespace {

// A click on the icon while the panel is open first takes the focus from it (which closes it) and then
// arrives as a click: one that comes this soon after is that same click.
constexpr qint64 sameClickMs = 300;

// An open menu takes the focus; tooltips never do.
bool menuHasFocus(const QQuickWindow& window) {
    for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return true;
    return false;
}

} // namespace

PanelWindow::PanelWindow(QObject* model, ViewEngine* engine, QObject* parent)
    : QObject(parent), model_(model), engine_(engine) {
    connect(&*engine_, &ViewEngine::releasing, this, &PanelWindow::release);
}

PanelWindow::~PanelWindow() {
    release();
}

void PanelWindow::release() {
    // The view's items belong to the engine: the view goes first, and tells this object nothing as it goes.
    if (view_) view_->disconnect(this);
    view_.reset();
}

void PanelWindow::load() {
    if (view_) return;
    view_ = std::make_unique<QQuickView>(&engine_->engine(), nullptr);
    engine_->watch(*view_);
    view_->setTitle(QStringLiteral("Varnel"));
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    view_->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model_)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/Panel.qml")));
    // Of a fixed size, as tiling window managers and compositors (sway, i3) want a window they should
    // float rather than tile; it changes with the content.
    if (QQuickItem* root = view_->rootObject()) {
        connect(root, &QQuickItem::widthChanged, this, [this] { fitToContent(*view_); });
        connect(root, &QQuickItem::heightChanged, this, [this] { fitToContent(*view_); });
        fitToContent(*view_);
    }
    view_->installEventFilter(this);
    // Also when the window manager closes the ordinary window.
    connect(view_.get(), &QWindow::visibleChanged, this, &PanelWindow::openChanged);
    connect(view_.get(), &QWindow::visibleChanged, this, [this](bool shown) {
        if (!shown) forgetThePointer();
    });
    connect(view_.get(), &QWindow::activeChanged, this, [this] {
        if (ordinary_ || view_->isActive() || !view_->isVisible()) return;
        sinceFocusLoss_.start();
        close();
        comeBackAfter(QGuiApplication::modalWindow());
    });
    // The panel grows and shrinks with its content; above a bottom icon it must stay standing on it.
    connect(view_.get(), &QWindow::heightChanged, this, [this] {
        if (!ordinary_ && view_->isVisible()) place();
    });
}

void PanelWindow::toggle(std::optional<QRectF> iconFrame) {
    if (isOpen()) return close();
    if (sinceFocusLoss_.isValid() && sinceFocusLoss_.elapsed() < sameClickMs) return;
    openAt(iconFrame);
}

void PanelWindow::open(std::optional<QRectF> iconFrame) {
    openAt(iconFrame);
    QQuickItem* content = view_->contentItem();
    if (QQuickItem* first = content->nextItemInFocusChain(true); first && first != content)
        first->forceActiveFocus(Qt::TabFocusReason);
}

void PanelWindow::openAt(std::optional<QRectF> iconFrame) {
    load();
    ordinary_ = false;
    iconFrame_ = iconFrame;
    view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    place();
    view_->show();
    view_->raise();
    view_->requestActivate();
}

void PanelWindow::openAsWindow() {
    load();
    ordinary_ = true;
    view_->setFlags(Qt::Window);
    view_->show();
    view_->raise();
    view_->requestActivate();
}

void PanelWindow::close() {
    if (!isOpen()) return;
    view_->hide();
}

void PanelWindow::comeBackAfter(QWindow* question) {
    if (!question) return;
    // Once, when the question goes; the last event of the answer is handled by then.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(question, &QWindow::visibleChanged, this, [this, once](bool shown) {
        if (shown) return;
        disconnect(*once);
        QTimer::singleShot(0, this, [this] {
            if (!isOpen()) openAt(iconFrame_);
        });
    });
}

void PanelWindow::forgetThePointer() {
    // Whatever was under the pointer is no longer: no tooltip waits to show when the panel opens again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view_.get(), &leave);
}

bool PanelWindow::isOpen() const {
    return view_ && view_->isVisible();
}

void PanelWindow::place() {
    const QPointF wanted =
        panelPosition(iconFrame_, QSizeF(view_->width(), view_->height()), desktopScreens());
    if (worthMoving(view_->position(), wanted)) view_->setPosition(wanted.toPoint());
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // With a menu open, Escape is the menu's: it closes that menu only.
    if (watched == view_.get() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !ordinary_ && !menuHasFocus(*view_)) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace varnel::ui
