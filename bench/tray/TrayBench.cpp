// Varnel's cost on an idle desktop, side by side with bare Qt programs in the same run: a virtual X display
// with a tray host, the BlueZ and logind stand-ins, and a watched phone advertising twice a second near the
// desk. Prints CPU time and resident memory of each and their ratio.
//   varnel_tray_bench [SECONDS]   the length of the idle window (60 unless given)
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "Room.h"

namespace varnel::test {
namespace {

int run(int seconds) {
    Room room;
    if (!room.failure().isEmpty()) {
        std::cerr << room.failure().toStdString() << "\n";
        return 1;
    }
    Desktop& desktop = room.desktop();
    DeskPhone& phone = room.phone();
    const QProcessEnvironment environment = room.environment();

    auto varnel = launchVarnel(QStringLiteral(VARNEL_PROGRAM), environment);
    auto bare = launch(QStringLiteral(BARE_TRAY), {}, environment);
    // Twice a second, a little up and down around -55 dBm as a phone on the desk is heard.
    QTimer advertiser;
    QObject::connect(&advertiser, &QTimer::timeout,
                     [&] { phone.advertise(short(-58 + QRandomGenerator::global()->bounded(7))); });
    advertiser.start(500);
    settle(15000); // both settle in: the phone is found and connected, the icon drawn

    const qint64 v = varnel->processId(), b = bare->processId();
    // CPU time is a few milliseconds a second and the desktop around both programs is noisy: the window is
    // cut in slices, and besides the totals the median of the slices' ratios is shown.
    auto window = [&](int ms) {
        constexpr int slices = 6;
        std::vector<double> ratios;
        double vTotal = 0, bTotal = 0;
        for (int i = 0; i < slices; ++i) {
            const double v0 = cpuSeconds(v), b0 = cpuSeconds(b);
            settle(ms / slices);
            const double vc = cpuSeconds(v) - v0, bc = cpuSeconds(b) - b0;
            vTotal += vc;
            bTotal += bc;
            if (bc > 0) ratios.push_back(vc / bc);
        }
        row("CPU", "s", vTotal, bTotal);
        std::sort(ratios.begin(), ratios.end());
        if (!ratios.empty())
            std::printf("       median of %zu slices' ratios %.2f×\n", ratios.size(),
                        ratios.size() % 2 ? ratios[ratios.size() / 2]
                                          : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2);
    };
    std::printf("Idle for %d s, the panel never opened (goal: at most 1.2× on both):\n", seconds);
    window(seconds * 1000);
    row("RSS", "MiB", rssMiB(v), rssMiB(b));

    // A bare Qt Quick window first, then the panel opens as when another copy asks for it (and keeps the
    // focus: it closes when it loses it).
    auto bareWindow = launch(QStringLiteral(BARE_QML), {}, environment);
    settle(5000);
    desktop.session().call(QStringLiteral("tolvane.varnel"), QStringLiteral("/tolvane/varnel"),
                           QStringLiteral("tolvane.varnel.App"), QStringLiteral("OpenPanel"));
    settle(5000);
    const bool opened = !desktop.windows(QStringLiteral("Varnel")).empty();
    std::printf("The panel open%s (goal: at most 1.2× a bare Qt Quick window):\n",
                opened ? "" : " (NOT SEEN)");
    row("RSS", "MiB", rssMiB(v), rssMiB(bareWindow->processId()));
    end(*bareWindow);

    // A click elsewhere closes it; from then on it should cost nothing.
    desktop.click(desktop.elsewhere());
    settle(3000);
    const bool closed = desktop.windows(QStringLiteral("Varnel")).empty();
    std::printf("Idle for %d s after the panel closed%s (goal: as before it opened):\n", seconds,
                closed ? "" : " (STILL OPEN)");
    window(seconds * 1000);
    row("RSS", "MiB", rssMiB(v), rssMiB(b));

    advertiser.stop();
    end(*varnel);
    end(*bare);
    return opened && closed ? 0 : 1;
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
