// Varnel's cost on a desktop, side by side with bare Qt programs fed the same BlueZ signals in the same
// run: a virtual X display with a tray host, the BlueZ and logind stand-ins, and three watched devices
// advertising twice a second each near the desk. For each stretch (idle before the panel ever opened, the
// panel open, closed 5 s and 60 s after it closed) it prints CPU, resident memory and wake-ups of each
// program and their ratio, and the time from the OpenPanel call to the panel's first frame on screen: the
// first open, an open soon after a close, and one after the views have been let go.
//   varnel_tray_bench [SECONDS]   the length of the idle stretch (60 unless given)
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "Room.h"
#include "ScreenWatch.h"
#include "support/EventLoop.h"
#include "support/ThreadWakeUps.h"

namespace varnel::test {
namespace {

constexpr int devices = 3;
// The views are let go 50 s after the last one closed; the second closed stretch starts a minute after,
// by which the memory they took must be back.
constexpr int releasedAfterMs = 60000;

// One stretch of both programs: CPU seconds, wake-ups, and the median of its slices' CPU ratios (CPU time is
// a few milliseconds a second and the desktop around both programs is noisy).
struct Stretch {
    double seconds = 0, cpu[2] = {}, median = 0;
    long wakes[2] = {};
};

Stretch measure(qint64 varnel, qint64 bare, int ms) {
    constexpr int slices = 6;
    Stretch s;
    s.seconds = ms / 1000.0;
    std::vector<double> ratios;
    const long w0[2] = {wakeUps(varnel), wakeUps(bare)};
    for (int i = 0; i < slices; ++i) {
        const double v0 = cpuSeconds(varnel), b0 = cpuSeconds(bare);
        holdFor(ms / slices);
        const double vc = cpuSeconds(varnel) - v0, bc = cpuSeconds(bare) - b0;
        s.cpu[0] += vc;
        s.cpu[1] += bc;
        if (bc > 0) ratios.push_back(vc / bc);
    }
    s.wakes[0] = wakeUps(varnel) - w0[0];
    s.wakes[1] = wakeUps(bare) - w0[1];
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        s.median = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                     : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    return s;
}

void print(const char* title, const char* against, const Stretch& s, double rssVarnel, double rssBare,
           const char* cpuGoal, const char* rssGoal) {
    std::printf("%s, %.0f s (against %s):\n", title, s.seconds, against);
    const auto line = [](const char* what, double v, double b, const char* extra, const char* goal) {
        std::printf("  %-12s varnel %8.2f  bare %8.2f  ratio %5.2f×%s%s%s\n", what, v, b, b > 0 ? v / b : 0.0,
                    extra, *goal ? "  goal " : "", goal);
    };
    char median[48];
    std::snprintf(median, sizeof median, " (median of slices %.2f×)", s.median);
    line("CPU ms/s", 1000 * s.cpu[0] / s.seconds, 1000 * s.cpu[1] / s.seconds, median, cpuGoal);
    line("RSS MiB", rssVarnel, rssBare, "", rssGoal);
    line("wake-ups/s", double(s.wakes[0]) / s.seconds, double(s.wakes[1]) / s.seconds, "", "");
}

// Asks the running copy for its panel, as a copy started by hand does, and waits for the panel's first
// frame on screen: the milliseconds from the call, or nothing if no frame came within 20 s.
std::optional<double> openPanel(Desktop& desktop, ScreenWatch& screen) {
    screen.mark();
    QElapsedTimer clock;
    clock.start();
    desktop.session().control().asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("tolvane.varnel"), QStringLiteral("/tolvane/varnel"),
                                       QStringLiteral("tolvane.varnel.App"), QStringLiteral("OpenPanel")));
    // The panel is 320 points wide and a few hundred high; the tray icon changing is a few hundred pixels.
    constexpr long panelDrawn = 320 * 100;
    while (clock.elapsed() < 20000)
        if (screen.changed() >= panelDrawn) return clock.nsecsElapsed() / 1e6;
    return std::nullopt;
}

bool closePanel(Desktop& desktop) {
    desktop.click(desktop.elsewhere());
    return waitFor([&] { return desktop.windows(QStringLiteral("Varnel")).empty(); }, 20000);
}

void printOpen(const char* which, std::optional<double> ms) {
    if (ms)
        std::printf("  %-44s %7.1f ms\n", which, *ms);
    else
        std::printf("  %-44s no frame within 20 s\n", which);
}

int run(int seconds) {
    Room room(devices);
    if (!room.failure().isEmpty()) {
        std::cerr << room.failure().toStdString() << "\n";
        return 1;
    }
    Desktop& desktop = room.desktop();
    ScreenWatch screen(desktop.environment().value(QStringLiteral("DISPLAY")));
    if (!screen.ok()) {
        std::cerr << "cannot read the virtual display\n";
        return 1;
    }
    const QProcessEnvironment environment = room.environment();
    auto varnel = launchVarnel(QStringLiteral(VARNEL_PROGRAM), environment);
    auto bare = launch(QStringLiteral(BARE_TRAY), {}, environment);
    // Twice a second each, a little up and down around -55 dBm, as devices on the desk are heard.
    QTimer advertiser;
    QObject::connect(&advertiser, &QTimer::timeout, [&] {
        for (const QString& device : room.devices())
            room.phone().advertise(device, short(-58 + QRandomGenerator::global()->bounded(7)));
    });
    advertiser.start(500);
    holdFor(15000); // both settle in: the devices are found and connected, the icon drawn
    const qint64 v = varnel->processId(), b = bare->processId();
    std::printf(
        "%d watched devices advertising twice a second each; each stretch side by side with a bare Qt "
        "program fed the same BlueZ signals.\n",
        devices);

    const Stretch idle = measure(v, b, seconds * 1000);
    const double idleRss = rssMiB(v);
    print("Idle, the panel never opened", "a bare tray program", idle, idleRss, rssMiB(b), "≤ 1.0×",
          "≤ 1.0×");

    // A bare Qt Quick window first, then the panel opens as when another copy asks for it (and keeps the
    // focus: it closes when it loses it).
    auto bareWindow = launch(QStringLiteral(BARE_QML), {}, environment);
    holdFor(5000);
    const std::optional<double> cold = openPanel(desktop, screen);
    holdFor(3000);
    // Twice as long as the other stretches: a frame a second is little CPU, and the bare window's varies.
    const Stretch open = measure(v, bareWindow->processId(), 40000);
    print("The panel open", "a bare Qt Quick window", open, rssMiB(v), rssMiB(bareWindow->processId()),
          "≤ 1.5×", "≤ 1.2×");
    end(*bareWindow);

    // Closed, and soon opened again: as quick as the first time.
    if (!closePanel(desktop)) std::printf("  (the panel stayed open)\n");
    holdFor(2000);
    const std::optional<double> warm = openPanel(desktop, screen);
    holdFor(1000);
    const bool closed = closePanel(desktop);
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    holdFor(5000);
    const double rss5 = rssMiB(v), bareRss5 = rssMiB(b);
    const Stretch after5 = measure(v, b, 10000);
    print("Closed, from 5 s after", "a bare tray program", after5, rss5, bareRss5, "≤ 1.0×", "");
    holdFor(int(std::max<qint64>(0, releasedAfterMs - sinceClosed.elapsed())));
    const double rss60 = rssMiB(v), bareRss60 = rssMiB(b);
    const Stretch after60 = measure(v, b, 10000);
    print("Closed, from 60 s after", "a bare tray program", after60, rss60, bareRss60, "≤ 1.0×", "");
    std::printf("  RSS 60 s after closing against idle: %.2f×  goal ≤ 1.2×\n", rss60 / idleRss);

    // The views were let go: the panel opens as it did the first time.
    const std::optional<double> again = openPanel(desktop, screen);
    holdFor(1000);
    closePanel(desktop);
    std::printf("From the OpenPanel call to the panel's first frame on screen:\n");
    printOpen("first open (the views' library loaded)", cold);
    printOpen("opened again 2 s after closing", warm);
    printOpen("opened again after the views were let go", again);

    advertiser.stop();
    end(*varnel);
    end(*bare);
    return cold && warm && again && closed ? 0 : 1;
}

} // namespace
} // namespace varnel::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::cerr << "usage: varnel_tray_bench [SECONDS]\n";
        return 2;
    }
    return varnel::test::run(seconds);
}
