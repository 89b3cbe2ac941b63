/*
 * Builds the views in dependency order and keeps the shared theme in step with the desktop.
 * Requests from the engine, the tray menu and other copies end in quick_, which draws the windows,
 * while tray_ supplies the place they point at.
 */
#include "app/Views.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSystemTrayIcon>

#include "sim/LockEstimate.h"
#include "ui/Theme.h"

namespace varnel::app {

Views::Views(Core& core, QDBusConnection sessionBus)
    : core_(core), bridge_(core, sim::estimateLocks),
      // The panel opens the learn and settings windows itself; Linux has no update component to ask.
      quick_(bridge_, ui::PanelHooks{}, [this](const std::string& line) { core_.log(line); }),
      tray_(bridge_, quick_, [this] { showSettings(); }),
      appearance_(sessionBus, [this] { followAppearance(); }), notifications_(sessionBus),
      service_(
          sessionBus, [this] { openPanel(); }, [this] { showSettings(); }) {
    // The theme is set before anything shows, and the bus service is published last, when all that
    // a request can reach exists.
    followAppearance();
    tray_.show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        core_.log("No system tray: the status icon shows when one appears");
        notifications_.notify(
            QStringLiteral("Varnel is running without a tray icon"),
            QStringLiteral("To open its panel, start Varnel again from the application menu."));
    }
    service_.publish();
}

Views::~Views() = default;

void Views::openPanel() {
    // Asked at each call, so a tray that appears or goes after the start is taken into account.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        quick_.open(iconFrame());
    else
        quick_.openAsWindow();
}

void Views::showWelcomeBack() {
    quick_.showWelcomeBack(iconFrame());
}

void Views::announceLearningDone() {
    quick_.announceLearningDone();
}

void Views::showSettings() {
    quick_.showSettings();
}

std::optional<QRectF> Views::iconFrame() const {
    return tray_.anchor();
}

// Runs once from the constructor and again whenever appearance_ reports a change.
void Views::followAppearance() {
    // The desktop's stated preference, else its window colour decides.
    const QPalette desktop = QGuiApplication::palette();
    const QColor window = desktop.color(QPalette::Window);
    // A stated preference wins over the window: dark preferred with a light window still gives the
    // dark palette, though built with the desktop's own highlight and window colours.
    const bool dark = appearance_.prefersDark().value_or(ui::darkWindowColour(window));
    ui::Theme::shared().setPalette(
        ui::Palette::forAppearance(dark, desktop.color(QPalette::Highlight), window));
}

} // namespace varnel::app
