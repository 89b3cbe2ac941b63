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
};

StatusImage statusImage(Shield shield, const Palette& palette);

} // namespace varnel::ui
