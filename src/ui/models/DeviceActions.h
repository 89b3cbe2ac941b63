#pragma once

#include <vector>

#include "engine/Core.h"
#include "ui/models/MenuItemsModel.h"

namespace varnel::ui {

// A device card's edit menu: rename, then remove.
std::vector<MenuEntry> deviceEditEntries(Core& core, const Uuid& device);
// A device card's context menu: rename, pause or resume, then remove.
std::vector<MenuEntry> deviceContextEntries(Core& core, const Uuid& device);

} // namespace varnel::ui
