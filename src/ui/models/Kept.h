#pragma once

#include <utility>

namespace varnel::ui {

// Keeps `now` as what a view was last told; whether it differs from what was kept before, that is, whether
// the view must hear of it. The engine publishes far more often than what a view shows changes.
template <typename T> bool keep(T& kept, T now) {
    if (kept == now) return false;
    kept = std::move(now);
    return true;
}

} // namespace varnel::ui
