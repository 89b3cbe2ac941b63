#pragma once

#include <functional>

namespace varnel::ui {

// What the panel asks of the rest of the program: the windows and components that are not part of it.
// An empty hook does nothing (the button that calls it is still drawn).
struct PanelHooks {
    std::function<void()> openSettings;    // the settings window
    std::function<void()> openLearnWindow; // the range-learning window
    std::function<void()> checkForUpdates; // the update component's interactive check
};

} // namespace varnel::ui
