/*
 * Works out the panel header's symbol, colours and two lines of text from the engine on each read.
 * Nothing is cached here, so `refresh` only has to signal a change for the bindings to read the
 * new state.
 */
#include "ui/models/HeaderModel.h"

#include "ui/models/StatusImage.h"

namespace varnel::ui {

QString HeaderModel::symbol() const {
    return statusImage(core_.shield(), Theme::shared().palette()).symbol;
}

QColor HeaderModel::symbolColor() const {
    const Palette& palette = Theme::shared().palette();
    return statusImage(core_.shield(), palette).colour.value_or(palette.primary);
}

QColor HeaderModel::statusColor() const {
    return Theme::shared().palette().forShield(core_.shield());
}

QString HeaderModel::title() const {
    return QString::fromStdString(core_.statusParts().first);
}

QString HeaderModel::detail() const {
    if (core_.lowPowerActive()) return QStringLiteral("Low power");
    const std::string detail = core_.statusParts().second;
    return detail.empty() ? QStringLiteral("Varnel") : QString::fromStdString(detail);
}

} // namespace varnel::ui
