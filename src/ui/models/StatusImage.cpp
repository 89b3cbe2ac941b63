#include "ui/models/StatusImage.h"

namespace varnel::ui {

StatusImage statusImage(Shield shield, const Palette& palette) {
    switch (shield) {
    case Shield::covered:
        return {QStringLiteral("key.radiowaves.forward.fill"), palette.barGreen};
    case Shield::checking:
        return {QStringLiteral("key.radiowaves.forward"), std::nullopt};
    case Shield::lockingSoon:
        return {QStringLiteral("key.fill"), palette.barOrange};
    case Shield::notProtected:
        return {QStringLiteral("key.slash"), std::nullopt};
    case Shield::off:
        break;
    }
    return {QStringLiteral("key.slash"), palette.tertiary};
}

} // namespace varnel::ui
