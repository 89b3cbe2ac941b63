/*
 * Writes an instant as a short time of day, in local time and the system locale's own style.
 */
#include "services/linux/QtLocaleFormat.h"

#include <QDateTime>
#include <QLocale>

namespace varnel::linux_platform {

std::string QtLocaleFormat::shortTime(Instant t) {
    const auto moment = QDateTime::fromSecsSinceEpoch(qint64(wholeSeconds(t)));
    return QLocale::system().toString(moment.time(), QLocale::ShortFormat).toStdString();
}

} // namespace varnel::linux_platform
