#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QRectF>

#include "ui/QuickViews.h"
#include "ui/ViewEngine.h"

class QQuickView;
class QWindow;

namespace varnel::ui {

// The panel that opens from the tray icon: a frameless window 320 points wide and as tall as its content,
// placed at the icon, closed when it loses focus or on Escape. Its QML is loaded when it opens, so a
// program whose panel was never opened (or not for a while) carries no QML engine. Without a tray, the same
// panel can be an ordinary titled window.
class PanelWindow : public QObject, public PanelControl {
    Q_OBJECT
  public:
    // `model` becomes the root's `model` property; it must outlive the window. The panel's QML runs in
    // `engine` (else in one of its own), and goes when the engine lets the views go.
    explicit PanelWindow(QObject* model, ViewEngine* engine = nullptr, QObject* parent = nullptr);
    ~PanelWindow() override;

    // A click on the icon: opens the panel at the icon (see `open`), or closes it when it is open. The click
    // that took the focus from an open panel has closed it already and does not open it again.
    void toggle(std::optional<QRectF> iconFrame) override;
    // From the icon's menu or over the bus, perhaps with no pointer at all: the panel opens with the keyboard
    // focus shown on its first control. `iconFrame`: the icon's frame, or a point where the pointer was, or
    // nothing (see panelPosition).
    void open(std::optional<QRectF> iconFrame) override;
    // Opens the panel as an ordinary window with a title bar, for desktops without a tray.
    void openAsWindow();
    void close();
    bool isOpen() const;

    // The window, once the panel has opened at least once; for tests.
    QQuickView* view() const { return view_.get(); }

  signals:
    void openChanged(bool open);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void release();
    void openAt(std::optional<QRectF> iconFrame);
    void place();
    void forgetThePointer();
    // A question the panel asked (a rename, a new location's name) is modal and takes the focus, which
    // closes the panel: the panel opens again when the question is answered or cancelled.
    void comeBackAfter(QWindow* question);

    QObject* model_;
    ViewEngineRef engine_;
    std::unique_ptr<QQuickView> view_;
    std::optional<QRectF> iconFrame_;
    bool ordinary_ = false;
    QElapsedTimer sinceFocusLoss_;
};

} // namespace varnel::ui
