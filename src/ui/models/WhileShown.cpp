/*
 * Calls a view's catch-up on engine changes only while the view is shown.
 */
#include "ui/models/WhileShown.h"

namespace varnel::ui {

WhileShown::WhileShown(EngineBridge& bridge, bool shown, std::function<void()> catchUp,
                       std::function<void()> hidden)
    : shown_(shown), catchUp_(std::move(catchUp)), hidden_(std::move(hidden)) {
    // Only connects: a view that starts out shown gets no catch-up call until the first change.
    follow(&bridge, &EngineBridge::changed);
}

bool WhileShown::setShown(bool shown) {
    if (shown == shown_) return false;
    shown_ = shown;
    // The flag is already updated here, so the callbacks see the new state through shown().
    if (shown_)
        catchUp_();
    else if (hidden_)
        hidden_();
    return true;
}

} // namespace varnel::ui
