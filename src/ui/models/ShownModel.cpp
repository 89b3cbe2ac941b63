/*
 * Runs catchUp() or hidden() before activeChanged() is emitted, so listeners find the model
 * already brought up to date or put away.
 */
#include "ui/models/ShownModel.h"

namespace varnel::ui {

ShownModel::ShownModel(EngineBridge& bridge, bool active, QObject* parent)
    : QObject(parent), active_(active) {
    follow(&bridge, &EngineBridge::changed);
}

void ShownModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_)
        catchUp();
    else
        hidden();
    emit activeChanged();
}

} // namespace varnel::ui
