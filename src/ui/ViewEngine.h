// The one QML engine that every view of the program shares, and the memory the views take given back when
// nobody has looked at one for a while.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QQmlEngine;
class QWindow;

namespace varnel::ui {

// Made on the first view's loading. Once every window it was told of has been hidden for `idleFor`, it
// asks the views to let their windows go (`releasing`), then lets the engine go with its component cache,
// and returns the freed heap to the system: the next view loads as the first one did.
class ViewEngine : public QObject {
    Q_OBJECT
  public:
    explicit ViewEngine(std::chrono::milliseconds idleFor = std::chrono::seconds(50),
                        QObject* parent = nullptr);
    ~ViewEngine() override;

    QQmlEngine& engine();
    bool loaded() const { return engine_ != nullptr; }
    // A view's window: the release waits while it is shown.
    void watch(QWindow& window);

    // Lets everything go now, unless a window is shown.
    void releaseIfIdle();

  signals:
    // Each view destroys its window and whatever else it made for it; the engine goes right after.
    void releasing();

  private:
    void windowShownOrHidden();
    bool anyShown() const;

    std::unique_ptr<QQmlEngine> engine_;
    std::vector<QPointer<QWindow>> windows_;
    QTimer idle_;
};

// A view's engine: the shared one it was given, else one of its own (a view on its own, as in tests).
class ViewEngineRef {
  public:
    explicit ViewEngineRef(ViewEngine* shared)
        : own_(shared ? nullptr : std::make_unique<ViewEngine>()), engine_(shared ? *shared : *own_) {}
    ViewEngine* operator->() const { return &engine_; }
    ViewEngine& operator*() const { return engine_; }

  private:
    std::unique_ptr<ViewEngine> own_;
    ViewEngine& engine_;
};

} // namespace varnel::ui
