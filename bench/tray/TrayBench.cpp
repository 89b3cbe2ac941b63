// Varnel's cost on an idle desktop, side by side with bare Qt programs in the same run: a virtual X display
// with a tray host, the BlueZ and logind stand-ins, and a watched phone advertising twice a second near the
// desk. Prints CPU time and resident memory of each and their ratio.
//   varnel_tray_bench [SECONDS]   the length of the idle window (60 unless given)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "Desktop.h"
#include "support/DeskPhone.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

// The CPU time a process's threads have run so far, in seconds, to the nanosecond: the D-Bus work of a Qt
// program happens on a thread of its own.
double cpuSeconds(qint64 pid) {
    double total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) total += double(ns) / 1e9;
    }
    return total;
}

// Resident memory in MiB.
double rssMiB(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void row(const char* what, const char* unit, double varnel, double bare) {
    std::printf("  %-4s varnel %8.3f %-3s  bare %8.3f %-3s  ratio %.2f×\n", what, varnel, unit, bare, unit,
                bare > 0 ? varnel / bare : 0.0);
}

std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    process->waitForStarted(10000);
    return process;
}

void end(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(20000)) process.kill();
    process.waitForFinished();
}

int run(int seconds) {
    Desktop desktop(true);
    if (!desktop.failure().isEmpty()) {
        std::cerr << "no desktop: " << desktop.failure().toStdString() << "\n";
        return 1;
    }
    MockBus system;
    DeskPhone phone(system);
    TempDir home;
    if (!phone.ok() || !DeskPhone::storeWatched(home.path() / "config", -70, 120)) {
        std::cerr << "the stand-in services did not come up\n";
        return 1;
    }
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system.address());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home.path() / "config").string()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       QString::fromStdString((home.path() / "state").string()));
    environment.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("c1"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    auto varnel = launch(QStringLiteral(VARNEL_PROGRAM), {}, environment);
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
