#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QRectF>

#include "app/QuickViewsLoader.h"
#include "engine/Core.h"
#include "linux/AppService.h"
#include "linux/DesktopNotifications.h"
#include "linux/PortalAppearance.h"
#include "ui/EngineBridge.h"
#include "ui/TrayIcon.h"

namespace varnel::app {

// The program's views over the engine: the status icon, the panel it opens, the appearance both draw in,
// and the session-bus interface through which a copy started later opens the panel or the settings.
class Views {
  public:
    Views(Core& core, QDBusConnection sessionBus);
    ~Views();
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;

    // Another copy asked for the panel: at the icon when there is a tray, else as a window of its own.
    void openPanel();
    // After an unlock that ended our own lock: the "Welcome back" bubble at the icon.
    void showWelcomeBack();
    // A walk ended by time: the learn window chimes and comes to the front.
    void announceLearningDone();
    // The settings window, from the menu or from another copy.
    void showSettings();
    // Where windows that open by themselves (not at a click) point at: see TrayIcon::anchor.
    std::optional<QRectF> iconFrame() const;

  private:
    void followAppearance();

    Core& core_;
    ui::EngineBridge bridge_;
    QuickViewsLoader quick_;
    ui::TrayIcon tray_;
    linux_platform::PortalAppearance appearance_;
    linux_platform::DesktopNotifications notifications_;
    linux_platform::AppService service_;
};

} // namespace varnel::app
