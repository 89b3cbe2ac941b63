#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QRectF>
#include <QTimer>

#include "ui/ViewEngine.h"

class QPropertyAnimation;
class QQuickView;

namespace varnel::ui {

// The "Welcome back" bubble shown at the tray icon after an unlock that follows Varnel's own lock. A
// frameless window that stays on top and never takes the focus; it fades in, hides by itself after a
// while, and fades out when clicked. Its QML is loaded when it shows.
class WelcomeBack : public QObject {
    Q_OBJECT
  public:
    // `composited` tells, at each show, whether a compositor runs: then the window is translucent with a
    // shadow and fades; otherwise it is opaque, cut to the bubble's outline, and shows and hides at once.
    // How long the bubble stays up unless told otherwise.
    static constexpr std::chrono::seconds shownFor{6};

    // Its QML runs in `engine` (else in one of its own).
    explicit WelcomeBack(std::chrono::milliseconds hideAfter = shownFor,
                         std::function<bool()> composited = compositorRunning, ViewEngine* engine = nullptr,
                         QObject* parent = nullptr);
    ~WelcomeBack() override;

    // Shows the bubble at the icon, replacing one already shown at once. `iconFrame`: the icon's frame, or a
    // point where the pointer was, or nothing (see bubblePlacement).
    void show(std::optional<QRectF> iconFrame);
    // Hides the bubble, fading it out when `animated`; cancels the pending automatic hide.
    void hide(bool animated = true);
    // Whether the bubble is up (a bubble fading out no longer is).
    bool isShown() const { return shown_; }

    // The window, once the bubble has shown at least once; for tests.
    QQuickView* view() const { return view_.get(); }

    // Whether the desktop composites windows: on X11 a compositing manager holds its selection; other
    // platforms (Wayland) always composite.
    static bool compositorRunning();

  private slots:
    void tapped();

  private:
    void load();
    void release();
    void takeDown();

    std::function<bool()> composited_;
    ViewEngineRef engine_;
    std::unique_ptr<QQuickView> view_;
    std::unique_ptr<QPropertyAnimation> fadeIn_, fadeOut_;
    QTimer hideTimer_;
    bool shown_ = false;
    bool translucent_ = true;
};

} // namespace varnel::ui
