#include "app/Views.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSystemTrayIcon>

#include "ui/Theme.h"

namespace varnel::app {

Views::Views(Core& core, ui::PanelHooks hooks, QDBusConnection sessionBus)
    : core_(core), hooks_(std::move(hooks)), bridge_(core), model_(bridge_, hooks_), panel_(&model_),
      tray_(bridge_, panel_, hooks_.openSettings), appearance_(sessionBus, [this] { followAppearance(); }),
      notifications_(sessionBus), service_(sessionBus, [this] { openPanel(); }) {
    followAppearance();
    // The panel's views update only while someone can see them.
    QObject::connect(&panel_, &ui::PanelWindow::openChanged, &model_, &ui::PanelModel::setActive);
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
    if (QSystemTrayIcon::isSystemTrayAvailable())
        panel_.open(iconFrame());
    else
        panel_.openAsWindow();
}

void Views::showWelcomeBack() {
    welcome_.show(iconFrame());
}

std::optional<QRectF> Views::iconFrame() const {
    return ui::clickFrame(tray_.icon().geometry(), std::nullopt);
}

void Views::followAppearance() {
    // The desktop's stated preference, else its window colour decides.
    const QPalette desktop = QGuiApplication::palette();
    const QColor window = desktop.color(QPalette::Window);
    const bool dark = appearance_.prefersDark().value_or(ui::darkWindowColour(window));
    ui::Theme::shared().setPalette(
        ui::Palette::forAppearance(dark, desktop.color(QPalette::Highlight), window));
}

} // namespace varnel::app
