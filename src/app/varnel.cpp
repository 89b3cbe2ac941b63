// varnel: locks the session when the user's Bluetooth devices go away. The real Linux platform on Qt's
// event loop; the views come later, so for now it watches the devices stored in the settings.
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "app/LinuxPlatform.h"
#include "engine/Core.h"
#include "services/SingleInstance.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so the engine and its adapters are torn down in order.
std::unique_ptr<QSocketNotifier> quitOnSignals(QCoreApplication& app) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) < 0) return nullptr;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    return notifier;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> arguments(argv, argv + argc);
    std::string error;
    auto options = varnel::app::parseOptions(arguments, error);
    if (!options) {
        std::cerr << "varnel: " << error << "\nusage: varnel [--takeover] [--snapshot FOLDER]\n";
        return 2;
    }
    auto signalWatch = quitOnSignals(app);

    varnel::app::LinuxPlatform platform(arguments, QDBusConnection::systemBus());
    if (!varnel::SingleInstance::enforce(platform.processes(), arguments)) return 0;
    if (!options->snapshotDir) platform.processes().announce();
    std::unique_ptr<varnel::Core> core;
    platform.start([&] { core = std::make_unique<varnel::Core>(platform.platform()); });

    if (options->snapshotDir) {
        // Screenshot mode renders the views, which do not exist yet: run the harmless engine for the
        // time the screenshot passes take, then end.
        std::cerr << "varnel: screenshot mode has no views to render yet\n";
        QTimer::singleShot(2300, &app, &QCoreApplication::quit);
    }

    const int status = app.exec();
    core.reset();
    return status;
}
