/*
 * Words the banner from the engine's pending version; without one the text is empty.
 */
#include "ui/models/UpdateBannerModel.h"

namespace varnel::ui {

QString UpdateBannerModel::text() const {
    const auto& version = core_.updateAvailable();
    return version ? QStringLiteral("Varnel %1 is available").arg(QString::fromStdString(*version))
                   : QString();
}

} // namespace varnel::ui
