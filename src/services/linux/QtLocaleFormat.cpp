#include "services/linux/QtLocaleFormat.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>

namespace varnel::linux_platform {

std::string QtLocaleFormat::shortTime(Instant t) {
    const auto moment = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(t.unix * 1000)));
    return QLocale::system().toString(moment.time(), QLocale::ShortFormat).toStdString();
}

} // namespace varnel::linux_platform
