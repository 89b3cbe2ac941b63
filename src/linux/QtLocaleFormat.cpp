#include "linux/QtLocaleFormat.h"

#include <QDateTime>
#include <QRegularExpression>

namespace varnel::linux_platform {

std::string QtLocaleFormat::shortTime(Instant t) {
    const auto moment = QDateTime::fromSecsSinceEpoch(qint64(wholeSeconds(t)));
    return shortTimeIn(QLocale::system(), moment.time()).toStdString();
}

QString shortTimeIn(const QLocale& locale, QTime time) {
    // The seconds field ("s" or "ss") with the separator before it.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(time, format);
}

} // namespace varnel::linux_platform
