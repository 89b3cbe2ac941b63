/*
 * Runs a throwaway message bus for tests and puts mock services on it. The constructor writes a
 * configuration into a folder of its own, starts the daemon, reads the address it prints and opens
 * two connections to it. The address is stored last, so ok() tells whether the whole sequence
 * succeeded, and mocks are refused without it. Mock processes are kept by service name, and calls,
 * property changes and recorded-call queries go over the control connection, apart from the one
 * given to the adapters.
 */
#include "support/MockBus.h"

#include <csignal>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace varnel::test {
namespace {

// Numbers the buses of this process. Qt keeps D-Bus connections under process-wide names, so two
// buses alive together need different ones.
int instances = 0;

// %1 is the socket path and %2 the folder of service files. The policy lets any connection own any
// name, which the mocks need to claim theirs.
const char* busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <servicedir>%2</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";

} // namespace

QString MockBus::mocksDir() {
    return QStringLiteral(VARNEL_MOCKS_DIR);
}

// Only prepares the process: callers still set channels and environment before start(). The
// modifier runs in the child before the program is executed, and Linux ties this death signal to
// the thread that started the child, so that thread has to outlive the helper.
std::unique_ptr<QProcess> MockBus::launch(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    // The helpers end with the test even when it dies.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

MockBus::MockBus() {
    const int n = ++instances;
    // The process id keeps test programs running side by side apart: the second bus of process
    // 4242 gets varnel-bus-4242-2.
    folder_ =
        QDir::tempPath() + QStringLiteral("/varnel-bus-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
    QDir().mkpath(folder_);
    const QString socket = folder_ + QStringLiteral("/bus");
    QDir().mkpath(folder_ + QStringLiteral("/services"));
    QFile config(folder_ + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return;
    // The two-argument arg() fills both places in one pass, so a percent sign in the first path is
    // not taken for a placeholder.
    config.write(QString::fromLatin1(busConfig).arg(socket, folder_ + QStringLiteral("/services")).toUtf8());
    config.close();

    daemon_ = launch(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
    // Standard output stays readable here because the address arrives on it; errors go to the
    // test's own output.
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_->start();
    if (!daemon_->waitForStarted(10000)) return;
    QElapsedTimer clock;
    clock.start();
    while (!daemon_->canReadLine() && clock.elapsed() < 10000)
        daemon_->waitForReadyRead(200);
    const QString printed = QString::fromUtf8(daemon_->readLine()).trimmed();
    if (printed.isEmpty()) return;

    // Both names are set before connecting, so the destructor drops the connections even when one
    // of them failed.
    busName_ = QStringLiteral("varnel-test-bus-%1").arg(n);
    controlName_ = QStringLiteral("varnel-test-control-%1").arg(n);
    if (!QDBusConnection::connectToBus(printed, busName_).isConnected() ||
        !QDBusConnection::connectToBus(printed, controlName_).isConnected())
        return;
    address_ = printed;
}

// Mocks go first, while their bus still runs, then the connections, then the daemon, and last the
// folder holding its socket and configuration. Clearing the map destroys each QProcess, which
// kills a mock that outlasted its five seconds.
MockBus::~MockBus() {
    for (auto& [service, process] : mocks_) {
        process->terminate();
        process->waitForFinished(5000);
    }
    mocks_.clear();
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    if (!controlName_.isEmpty()) QDBusConnection::disconnectFromBus(controlName_);
    if (daemon_) {
        daemon_->terminate();
        daemon_->waitForFinished(5000);
    }
    QDir(folder_).removeRecursively();
}

QDBusConnection MockBus::bus() const {
    return QDBusConnection(busName_);
}
QDBusConnection MockBus::control() const {
    return QDBusConnection(controlName_);
}

// A template ending in .py is looked up in mocksDir(); another, such as notification_daemon, is
// passed on as a name for dbusmock to resolve.
bool MockBus::start(const QString& service, const QString& templ, const QString& parameters) {
    QString name = templ;
    if (templ.endsWith(QLatin1String(".py"))) name = mocksDir() + QLatin1Char('/') + templ;
    return startMock(service,
                     {QStringLiteral("--template"), name, QStringLiteral("--parameters"), parameters});
}

bool MockBus::startObject(const QString& service, const QString& path, const QString& interface) {
    return startMock(service, {service, path, interface});
}

bool MockBus::startMock(const QString& service, const QStringList& arguments) {
    if (!ok()) return false;
    // python-dbusmock lives with the system's Python, not with whatever `python3` is first on PATH.
    auto process =
        launch(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system")} +
                   arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With --system, dbusmock connects to the address in this variable; without it the mock would
    // go to the machine's real system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    if (!process->waitForStarted(10000)) return false;
    // Stored before the wait, so stop() and the destructor can still end a mock whose name never
    // appears.
    mocks_[service] = std::move(process);
    return waitFor([&] { return control().interface()->isServiceRegistered(service).value(); });
}

bool MockBus::addActivatable(const QString& service, const QString& exec) {
    QFile file(folder_ + QStringLiteral("/services/") + service + QStringLiteral(".service"));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(service, exec).toUtf8());
    file.close();
    // The file is closed, and so flushed, before the daemon is told to reread its service folder.
    // Success also requires the name in the activatable list, not just a reply.
    const QDBusMessage reload =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    return reload.type() == QDBusMessage::ReplyMessage &&
           control().interface()->activatableServiceNames().value().contains(service);
}

// Knows only processes begun through startMock(): a service the bus activated itself, or one
// already stopped, gives false.
bool MockBus::stop(const QString& service) {
    auto it = mocks_.find(service);
    if (it == mocks_.end()) return false;
    it->second->terminate();
    it->second->waitForFinished(10000);
    mocks_.erase(it);
    return waitFor([&] { return !control().interface()->isServiceRegistered(service).value(); });
}

QDBusMessage MockBus::call(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // Blocks without running the event loop; after ten seconds without an answer the result is an
    // error message, so callers check the type.
    return control().call(message, QDBus::Block, 10000);
}

QDBusMessage MockBus::mock(const QString& service, const QString& path, const QString& method,
                           const QVariantList& args, const QString& interface) {
    return call(service, path, interface, method, args);
}

std::optional<std::vector<QVariantList>> MockBus::calls(const QString& service, const QString& path,
                                                        const QString& method) {
    QDBusMessage reply = mock(service, path, QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    // The const matters: QDBusArgument overloads beginStructure() and its kin, and the const
    // versions read while the others write.
    const auto arg = reply.arguments().at(0).value<QDBusArgument>();
    std::vector<QVariantList> made;
    arg.beginArray();
    while (!arg.atEnd()) {
        arg.beginStructure();
        quint64 stamp = 0;
        QVariantList args;
        // Fields come out in the order they were sent, so the time stamp must be read to reach the
        // arguments, though it is then dropped.
        arg >> stamp >> args;
        arg.endStructure();
        made.push_back(args);
    }
    arg.endArray();
    return made;
}

// Gives -1 when the mock could not be asked, which keeps that apart from 0, a method never called.
int MockBus::callCount(const QString& service, const QString& path, const QString& method) {
    const auto made = calls(service, path, method);
    return made ? int(made->size()) : -1;
}

QDBusMessage MockBus::setProperty(const QString& service, const QString& path, const QString& interface,
                                  const QString& name, const QVariant& value) {
    return call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

} // namespace varnel::test
