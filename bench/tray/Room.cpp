/*
 * Measures processes through /proc, starts and ends them, and sets up the room they run in.
 * Building a Room stores the settings and registers the watched devices; environment() then points
 * a program at that bus and home, so the room has to come first. Its constructor reports trouble
 * through failure(), which callers read before launching anything.
 */
#include "Room.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varnel::test {

// Adds up the first field of each thread's schedstat, its nanoseconds on a CPU: 1500000000 adds
// 1.5. Only threads present at the reading count, and a process that is gone gives 0.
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

double rssMiB(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    // From "VmRSS: 51200 kB", substr(6) drops the label and stod stops at the unit, so 51200 /
    // 1024 gives 50 MiB.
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

std::unique_ptr<QProcess> launchVarnel(const QString& program, const QProcessEnvironment& environment) {
    // "valgrind --tool=callgrind" starts valgrind with --tool=callgrind and the program's path as
    // arguments. The split is on spaces alone, so quotes do not group words.
    QStringList wrapper =
        qEnvironmentVariable("VARNEL_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (wrapper.isEmpty()) return launch(program, {}, environment);
    const QString first = wrapper.takeFirst();
    return launch(first, wrapper << program, environment);
}

void end(QProcess& process) {
    process.terminate();
    // A program still running 20 s after the polite request is killed, and the last wait collects
    // it.
    if (!process.waitForFinished(20000)) process.kill();
    process.waitForFinished();
}

Room::Room(int devices) : desktop_(true), phone_(system_) {
    const std::vector<DeskPhone::Watched> known{{"AA:BB:CC:DD:EE:02", "Anna's Apple Watch"},
                                                {"AA:BB:CC:DD:EE:03", "Anna's iPad"}};
    // The phone is one of `devices`: 3 gives both known devices, 1 gives none, and 5 still gives
    // two.
    const std::vector<DeskPhone::Watched> others(
        known.begin(), known.begin() + std::clamp(devices - 1, 0, int(known.size())));
    if (!desktop_.failure().isEmpty()) {
        failure_ = QStringLiteral("no desktop: ") + desktop_.failure();
        return;
    }
    if (!phone_.ok() || !DeskPhone::storeWatched(home_.path() / "config", -70, 120, false, others)) {
        failure_ = QStringLiteral("the stand-in services did not come up");
        return;
    }
    devices_ << phone_.path();
    for (const DeskPhone::Watched& other : others) {
        const QString path =
            phone_.addDevice(QString::fromStdString(other.address), QString::fromStdString(other.name));
        if (path.isEmpty()) failure_ = QStringLiteral("the BlueZ stand-in refused a device");
        devices_ << path;
    }
}

QProcessEnvironment Room::environment() const {
    QProcessEnvironment environment = desktop_.environment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_.address());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home_.path() / "config").string()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       QString::fromStdString((home_.path() / "state").string()));
    environment.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("c1"));
    return environment;
}

} // namespace varnel::test
