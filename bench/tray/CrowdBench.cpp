// Varnel in a crowded room, side by side with the bare Qt tray program fed the same signals in the same run:
// besides the watched phone on the desk, a hundred phones near the computer advertise twice a second each
// (RSSI and manufacturer data, now and then a new name), and their random private addresses rotate, each
// rotation BlueZ forgetting one device and finding a new one.
//
// An hour of rotation is compressed into the churn window: phones take a new private address about every
// 15 minutes, so in an hour each of the hundred rotates 4 times; those 400 rotations happen in the window
// (180 s unless given: one rotation every 0.45 s, 20 times the real pace). Advertisements keep their real
// pace. Prints the CPU share (CPU seconds over wall seconds) of each program and their ratio, and resident
// memory as the churn starts and as it ends, whose ratio end/start must stay flat.
//   varnel_crowd_bench [SECONDS]   the length of the churn window
#include <cstdio>
#include <iostream>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "Room.h"
#include "support/EventLoop.h"

namespace varnel::test {
namespace {

constexpr unsigned crowd = 100;
constexpr double adsPerSecond = 2.0;
constexpr double rotationsPerPhoneHour = 4.0;
constexpr unsigned seed = 7;

QDBusMessage bluez(MockBus& system, const QString& method, const QVariantList& args = {}) {
    return system.mock(QStringLiteral("org.bluez"), QStringLiteral("/"), method, args,
                       QStringLiteral("org.bluez.Mock"));
}

bool failed(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    std::cerr << "the BlueZ stand-in refused: " << reply.errorMessage().toStdString() << "\n";
    return true;
}

int run(int seconds) {
    Room room;
    if (!room.failure().isEmpty()) {
        std::cerr << room.failure().toStdString() << "\n";
        return 1;
    }
    const QProcessEnvironment environment = room.environment();
    auto varnel = launchVarnel(QStringLiteral(VARNEL_PROGRAM), environment);
    auto bare = launch(QStringLiteral(BARE_TRAY), {}, environment);
    QTimer advertiser;
    QObject::connect(&advertiser, &QTimer::timeout,
                     [&] { room.phone().advertise(short(-58 + QRandomGenerator::global()->bounded(7))); });
    advertiser.start(500);
    holdFor(15000); // both settle in: the phone is found and connected, the icon drawn

    // The crowd arrives and is heard for a while before its addresses start to rotate.
    if (failed(bluez(room.system(), QStringLiteral("StartCrowd"),
                     {QStringLiteral("hci0"), crowd, adsPerSecond, seed})))
        return 1;
    holdFor(20000);

    const qint64 v = varnel->processId(), b = bare->processId();
    const double rotationsPerSecond = crowd * rotationsPerPhoneHour / seconds;
    std::printf(
        "A crowd of %u phones advertising %.0f times a second each; %.0f address rotations (an hour's) in "
        "%d s:\n",
        crowd, adsPerSecond, crowd * rotationsPerPhoneHour, seconds);
    const double vRss0 = rssMiB(v), bRss0 = rssMiB(b);
    const double vCpu0 = cpuSeconds(v), bCpu0 = cpuSeconds(b);
    QElapsedTimer wall;
    wall.start();
    if (failed(bluez(room.system(), QStringLiteral("RotateCrowd"), {rotationsPerSecond}))) return 1;
    // Resident memory along the way, so that a slow climb shows as one.
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        holdFor(seconds * 1000 / steps);
        const double vr = rssMiB(v), br = rssMiB(b);
        std::printf("  after %3d s  RSS varnel %7.2f MiB  bare %7.2f MiB  ratio %.2f×\n", seconds * i / steps,
                    vr, br, br > 0 ? vr / br : 0.0);
    }
    const double elapsed = wall.elapsed() / 1000.0;
    const double vCpu = cpuSeconds(v) - vCpu0, bCpu = cpuSeconds(b) - bCpu0;
    const double vRss1 = rssMiB(v), bRss1 = rssMiB(b);
    const QList<QVariant> counts = bluez(room.system(), QStringLiteral("CrowdCounts")).arguments();
    std::printf("  sent: %llu advertisements, %llu rotations in %.0f s\n", counts.value(0).toULongLong(),
                counts.value(1).toULongLong(), elapsed);

    std::printf("CPU share, CPU seconds over wall seconds (goal: at most 1.2×):\n");
    row("CPU", "%", 100 * vCpu / elapsed, 100 * bCpu / elapsed);
    std::printf(
        "Resident memory as the churn starts and ends (goal: end/start flat, as the bare program's):\n");
    row("RSS", "MiB", vRss0, bRss0);
    row("RSS", "MiB", vRss1, bRss1);
    const double vGrowth = vRss0 > 0 ? vRss1 / vRss0 : 0, bGrowth = bRss0 > 0 ? bRss1 / bRss0 : 0;
    std::printf("  end/start  varnel %.3f×  bare %.3f×  ratio %.3f×\n", vGrowth, bGrowth,
                bGrowth > 0 ? vGrowth / bGrowth : 0.0);

    advertiser.stop();
    end(*varnel);
    end(*bare);
    return 0;
}

} // namespace
} // namespace varnel::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
    if (seconds <= 0) {
        std::cerr << "usage: varnel_crowd_bench [SECONDS]\n";
        return 2;
    }
    return varnel::test::run(seconds);
}
