#pragma once

#include <memory>

#include <QObject>

#include "ui/ViewEngine.h"

class QQuickView;

namespace varnel::ui {

class SettingsModel;

// The settings window: an ordinary titled window, 420 points wide and exactly as tall as its content, which
// the user cannot resize. Its QML is loaded when it shows; closing it only hides it.
class SettingsWindow : public QObject {
    Q_OBJECT
  public:
    // `model` becomes the root's `model` property and follows the engine only while the window is shown;
    // it must outlive the window. Its QML runs in `engine` (else in one of its own).
    explicit SettingsWindow(SettingsModel& model, ViewEngine* engine = nullptr, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Centres the window on its screen and brings it to the front, showing it when hidden.
    void show();
    bool isShown() const;

    // The window, once it has shown at least once; for tests.
    QQuickView* view() const { return view_.get(); }

  private:
    void load();
    void release();

    SettingsModel& model_;
    ViewEngineRef engine_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace varnel::ui
