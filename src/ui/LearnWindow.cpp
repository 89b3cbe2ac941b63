#include "ui/LearnWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickView>
#include <QScreen>

#include "ui/EngineBridge.h"
#include "ui/FixedWindow.h"
#include "ui/models/LearnModel.h"

namespace varnel::ui {

LearnWindow::LearnWindow(EngineBridge& bridge, std::function<void()> chime, ViewEngine* engine,
                         QObject* parent)
    : QObject(parent), bridge_(bridge), chime_(std::move(chime)), engine_(engine) {
    if (!chime_) chime_ = [this] { sound_.play(); };
    connect(&*engine_, &ViewEngine::releasing, this, &LearnWindow::release);
}

LearnWindow::~LearnWindow() {
    release();
}

void LearnWindow::release() {
    // The view's items belong to the engine and bind to the model: the view goes first.
    view_.reset();
    model_.reset();
}

void LearnWindow::load() {
    if (view_) return;
    model_ = std::make_unique<LearnModel>(bridge_, [this] { close(); });
    view_ = makeFixedWindow(engine_->engine(), QStringLiteral("Learn My Range"),
                            QUrl(QStringLiteral("qrc:/qt/qml/Varnel/qml/LearnView.qml")), model_.get(),
                            Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = view_->format();
    format.setSamples(4); // smooth curves for Qt Quick Shapes on the GPU
    view_->setFormat(format);
    view_->installEventFilter(this);
    engine_->watch(*view_);
    // A hidden window's model does not follow the engine.
    connect(view_.get(), &QWindow::visibleChanged, model_.get(), &LearnModel::setActive);
    model_->setActive(false);
}

void LearnWindow::show() {
    load();
    // The screen as the walk stands now decides the size, before the window is placed.
    model_->setActive(true);
    fitToContent(*view_);
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    centreAndRaise(*view_, screen);
}

void LearnWindow::close() {
    if (isOpen()) view_->close();
}

void LearnWindow::announceDone() {
    chime_();
    if (isOpen())
        raise(*view_);
    else
        show();
}

bool LearnWindow::isOpen() const {
    return view_ && view_->isVisible();
}

bool LearnWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.get()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // Kept for the next walk: hidden, not destroyed. A walk still there ends with the window; after
        // the result was applied or discarded there is none.
        if (bridge_.core().learn()) bridge_.core().cancelLearning();
        event->ignore();
        view_->hide();
        return true;
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            return model_->cancelKey();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return model_->defaultKey();
        default:
            break;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace varnel::ui
