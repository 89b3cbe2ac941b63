/*
 * Words and colours the low power button by whether low power is active, asked of the engine on
 * each read: a white symbol on green when on, a secondary symbol on a faint primary tint when off.
 */
#include "ui/models/LowPowerButtonModel.h"

#include "ui/Theme.h"

namespace varnel::ui {

QString LowPowerButtonModel::help() const {
    if (!active()) return QStringLiteral("Low power off. Click to check less often");
    return QStringLiteral("Low power on: checks every %1s. Click to turn off")
        .arg(core_.settings().lowPowerEvery());
}

QColor LowPowerButtonModel::symbolColor() const {
    return active() ? QColor(Qt::white) : Theme::shared().palette().secondary;
}

QColor LowPowerButtonModel::fillColor() const {
    const Theme& theme = Theme::shared();
    return active() ? theme.green() : theme.alpha(theme.primary(), 0.10);
}

} // namespace varnel::ui
