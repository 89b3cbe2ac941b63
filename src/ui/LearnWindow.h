#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "ui/CompletionSound.h"
#include "ui/ViewEngine.h"

class QQuickView;

namespace varnel::ui {

class EngineBridge;
class LearnModel;

// The range-learning window: a titled window with a close button only, above normal windows, its size
// following the screen it shows. Its QML is loaded when it shows; closing only hides it. Closing it
// (by its close button or `close`) ends a walk still there, so an unapplied result is always discarded.
class LearnWindow : public QObject {
    Q_OBJECT
  public:
    // `chime` sounds when a walk ends by time; by default the desktop's "complete" sound. Its QML runs in
    // `engine` (else in one of its own).
    explicit LearnWindow(EngineBridge& bridge, std::function<void()> chime = nullptr,
                         ViewEngine* engine = nullptr, QObject* parent = nullptr);
    ~LearnWindow() override;

    // Centres the window on the screen and brings it to the front with the focus.
    void show();
    // Closes the window if it is shown.
    void close();
    // A walk ended by time: the chime, then the window in front with the focus.
    void announceDone();
    bool isOpen() const;

    // The window and its model, once it has shown at least once; for tests.
    QQuickView* view() const { return view_.get(); }
    LearnModel* model() const { return model_.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void release();

    EngineBridge& bridge_;
    std::function<void()> chime_;
    CompletionSound sound_;
    ViewEngineRef engine_;
    std::unique_ptr<LearnModel> model_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace varnel::ui
