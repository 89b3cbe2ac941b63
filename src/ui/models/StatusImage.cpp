/*
 * Maps each protection state to a symbol, an optional colour and an optional corner badge. Two
 * states share key.slash, and the badge tells them apart: their tray names are key.slash and
 * key.slash+power.
 */
#include "ui/models/StatusImage.h"

namespace varnel::ui {

StatusImage statusImage(Shield shield, const Palette& palette) {
    switch (shield) {
    case Shield::covered:
        return {QStringLiteral("key.radiowaves.forward.fill"), palette.barGreen};
    case Shield::checking:
        return {QStringLiteral("key.radiowaves.forward"), std::nullopt,
                QStringLiteral("dot.radiowaves.left.and.right")};
    case Shield::lockingSoon:
        return {QStringLiteral("key.fill"), palette.barOrange, QStringLiteral("timer")};
    case Shield::notProtected:
        return {QStringLiteral("key.slash"), std::nullopt};
    case Shield::off:
        // Leaves the switch for the final return, which also serves any value outside the listed
        // states.
        break;
    }
    return {QStringLiteral("key.slash"), palette.tertiary, QStringLiteral("power")};
}

} // namespace varnel::ui
