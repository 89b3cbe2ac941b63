#include "ui/models/AddDeviceModel.h"

#include "ui/models/Kept.h"

namespace varnel::ui {

AddDeviceModel::AddDeviceModel(Core& core, QObject* parent)
    : QObject(parent), core_(core), candidates_(new CandidateListModel(this)) {}

void AddDeviceModel::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    // Off screen there is nothing to search for: the section turns the search on only once it is opened
    // where it can be seen.
    if (onScreen_) core_.setWantsDiscovery(open_);
    emit openChanged();
}

void AddDeviceModel::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) return;
    onScreen_ = onScreen;
    if (onScreen_) return;
    // Shown again later, it starts closed: an open section would claim a search that is not running.
    setOpen(false);
    if (core_.wantsDiscovery()) core_.setWantsDiscovery(false);
}

void AddDeviceModel::add(const QString& id) {
    const Discovered* shown = candidates_->find(id);
    if (!shown) return;
    core_.add(*shown);
    takeCandidates();
    setOpen(false);
}

void AddDeviceModel::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    emit heldChanged();
    // Let go, the rows take the engine's order again.
    if (!held_) takeCandidates();
}

void AddDeviceModel::refresh() {
    if (candidatesTick_ != core_.tickCount()) takeCandidates();
}

void AddDeviceModel::takeCandidates() {
    candidatesTick_ = core_.tickCount();
    candidates_->update(core_.nearbyCandidates(), held_);
    if (keep(searchingShown_, searching())) emit searchingChanged();
}

} // namespace varnel::ui
