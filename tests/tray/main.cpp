// The tray tests drive helper programs from Qt's event loop on the main thread.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The programs they start inherit this: in a sanitizer build, a leak of Qt's own that every program
    // with a tray host has is not ours to report (see lsan.supp).
    QByteArray leaks = qgetenv("LSAN_OPTIONS");
    if (!leaks.isEmpty()) leaks += ':';
    qputenv("LSAN_OPTIONS", leaks + "suppressions=" VARNEL_TRAY_DIR "/lsan.supp:print_suppressions=0");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
