/*
 * Builds the entries of a device's menus, each command bound to the device's identifier and not to
 * a copy of its settings. onDevice() makes the action, which looks the device up among the
 * engine's settings when it is run.
 */
#include "ui/models/DeviceActions.h"

namespace varnel::ui {
namespace {

// Each command finds the device as it is when the command runs; a device gone by then is left alone.
std::function<void()> onDevice(Core& core, const Uuid& id, void (Core::*command)(TrackedDevice)) {
    // `core` is held by reference and must outlive the entry; `id` is copied. The command gets its
    // own copy of the device.
    return [&core, id, command] {
        for (const auto& d : core.settings().devices)
            if (d.id == id) return (core.*command)(d);
    };
}

bool isPaused(const Core& core, const Uuid& id) {
    for (const auto& d : core.settings().devices)
        if (d.id == id) return d.paused;
    // An unknown device counts as not paused, so its entry reads "Pause".
    return false;
}

MenuEntry renameEntry(Core& core, const Uuid& id) {
    return {.key = QStringLiteral("cardRename"),
            .label = QStringLiteral("Rename\u2026"),
            .action = onDevice(core, id, &Core::rename)};
}

MenuEntry separator() {
    return {.key = QStringLiteral("cardSeparator"), .separator = true};
}

} // namespace

std::vector<MenuEntry> deviceEditEntries(Core& core, const Uuid& device) {
    return {renameEntry(core, device),
            separator(),
            {.key = QStringLiteral("cardRemove"),
             .label = QStringLiteral("Remove"),
             .destructive = true,
             .action = onDevice(core, device, &Core::remove)}};
}

// The pause label is fixed when the entries are built, so they must be built again after the state
// changes.
std::vector<MenuEntry> deviceContextEntries(Core& core, const Uuid& device) {
    return {renameEntry(core, device),
            {.key = QStringLiteral("cardTogglePause"),
             .label = isPaused(core, device) ? QStringLiteral("Resume") : QStringLiteral("Pause"),
             .action = onDevice(core, device, &Core::togglePause)},
            separator(),
            {.key = QStringLiteral("cardRemove"),
             .label = QStringLiteral("Remove"),
             .action = onDevice(core, device, &Core::remove)}};
}

} // namespace varnel::ui
