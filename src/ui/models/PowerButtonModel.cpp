/*
 * Derives the button's texts and colours from the engine's enabled flag at the moment of each
 * read.
 */
#include "ui/models/PowerButtonModel.h"

#include "ui/Theme.h"

namespace varnel::ui {

QString PowerButtonModel::help() const {
    return on() ? QStringLiteral("Turn off") : QStringLiteral("Turn on");
}

QColor PowerButtonModel::symbolColor() const {
    return on() ? QColor(Qt::white) : Theme::shared().palette().secondary;
}

QColor PowerButtonModel::fillColor() const {
    const Theme& theme = Theme::shared();
    return on() ? theme.accent() : theme.alpha(theme.primary(), 0.10);
}

// Emits nothing itself: the button looks different only once refresh has made QML read again.
void PowerButtonModel::toggle() {
    core_.setEnabled(!core_.settings().enabled);
}

} // namespace varnel::ui
