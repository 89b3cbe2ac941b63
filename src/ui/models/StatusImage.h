#pragma once

#include <optional>

#include <QColor>
#include <QString>

#include "engine/Core.h"
#include "ui/Theme.h"

namespace varnel::ui {

// The image of the overall protection state, as the tray icon and the panel's header show it.
struct StatusImage {
    QString symbol;
    // Its colour; nothing for a template image, drawn in the foreground colour of wherever it is shown.
    std::optional<QColor> colour;
    // A small symbol the tray icon adds in the corner, so that states differ in shape as well as colour
    // (the same symbol in two states); empty for none.
    QString badge = {};

    // The name of the tray icon's image: "SYMBOL" or "SYMBOL+BADGE".
    QString trayName() const { return badge.isEmpty() ? symbol : symbol + u'+' + badge; }
};

StatusImage statusImage(Shield shield, const Palette& palette);

} // namespace varnel::ui
