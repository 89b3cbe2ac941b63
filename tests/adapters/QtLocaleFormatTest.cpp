/*
 * Checks that shortTimeIn gives hours and minutes for a time that has seconds, in the style of the
 * locale passed in.
 */
#include <gtest/gtest.h>

#include "linux/QtLocaleFormat.h"

namespace varnel::linux_platform {
namespace {

TEST(QtLocaleFormatTest, TheShortTimeNeverShowsSeconds) {
    const QTime time(10, 33, 6);
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale::c(), "10:33"},
        {QLocale(QStringLiteral("de_DE")), "10:33"},
        {QLocale(QStringLiteral("fi_FI")), "10.33"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(shortTimeIn(locale, time).toStdString(), expected) << locale.name().toStdString();
    // Only the two ends are compared, so the kind of space before AM does not matter.
    const QString american = shortTimeIn(QLocale(QStringLiteral("en_US")), time);
    EXPECT_TRUE(american.startsWith(QStringLiteral("10:33")) && american.endsWith(QStringLiteral("AM")))
        << american.toStdString();
}

} // namespace
} // namespace varnel::linux_platform
