#include "linux/LockRequests.h"

#include <csignal>
#include <memory>
#include <unistd.h>
#include <utility>

#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "linux/ChildProcess.h"
#include "linux/DBusCall.h"

namespace varnel::linux_platform {
namespace {

// As long as the engine gives each way to show a locked screen: a program still running then is ended.
constexpr int answerWithinMs = 5000;
// A program and its group get this long to end on SIGTERM before SIGKILL.
constexpr int killAfterMs = 1000;

LockAnswer refused(const QString& why) {
    return {LockAnswer::Kind::refused, why.toStdString()};
}

// The service has no such object, interface or method: this way is not there, as if the service were not.
bool lacksMethod(const QDBusMessage& reply) {
    static const QStringList names = {
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
    };
    return names.contains(reply.errorName());
}

} // namespace

void answerMissing(QObject* context, std::function<void(LockAnswer)> answered) {
    QTimer::singleShot(0, context, [answered = std::move(answered)] {
        answered({LockAnswer::Kind::missing, {}});
    });
}

void runLockProgram(QObject* context, const QString& program, const QStringList& arguments,
                    std::function<void(LockAnswer)> answered) {
    if (!QFileInfo(program).isExecutable()) return answerMissing(context, std::move(answered));
    auto* process = new QProcess(context);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that what it starts (xdg-screensaver is a shell script) can be ended with it.
    process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        endWithParent();
    });
    // Emptied once it has answered, or once we gave up on it: it answers at most once.
    auto pending = std::make_shared<std::function<void(LockAnswer)>>(std::move(answered));
    auto finish = [process, pending](LockAnswer answer) {
        process->disconnect();
        process->deleteLater();
        if (auto answered = std::exchange(*pending, nullptr)) answered(std::move(answer));
    };
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) finish(refused(process->errorString()));
                     });
    QObject::connect(
        process, &QProcess::finished, context, [process, finish](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0) return finish({LockAnswer::Kind::asked, {}});
            // Its own words when it has some, on one line, else how it ended.
            const QString said = QString::fromLocal8Bit(process->readAllStandardError().left(500))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .join(QStringLiteral("; "))
                                     .trimmed();
            if (!said.isEmpty()) return finish(refused(said));
            finish(refused(status == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(code)
                                                          : QStringLiteral("crashed")));
        });
    // By then the engine has asked the next way: the end answers nothing now, and the program is ended with
    // all it started. `finished` still reaps it and deletes the process. Precise, as the engine's: never
    // before.
    QTimer::singleShot(answerWithinMs, Qt::PreciseTimer, process, [context, process, pending] {
        const auto group = pid_t(process->processId());
        if (!*pending || group <= 0) return;
        *pending = nullptr;
        ::kill(-group, SIGTERM);
        // What is left of the group, whether or not the program itself has gone.
        QTimer::singleShot(killAfterMs, context, [group] { ::kill(-group, SIGKILL); });
    });
    process->start(program, arguments);
}

void callScreenSaverLock(const QDBusConnection& bus, const QString& service, const QString& path,
                         QObject* context, std::function<void(LockAnswer)> answered) {
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Lock"));
    callAsync(bus, call, context, [answered](const QDBusMessage& reply) {
        if (!isError(reply)) return answered({LockAnswer::Kind::asked, {}});
        if (serviceUnreachable(reply) || lacksMethod(reply)) return answered({LockAnswer::Kind::missing, {}});
        answered(refused(errorText(reply)));
    });
}

} // namespace varnel::linux_platform
