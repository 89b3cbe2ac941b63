#include "linux/XScreensaverWatch.h"

#include <utility>

#include <QFileInfo>

#include "linux/ChildProcess.h"

namespace varnel::linux_platform {
namespace {

// While the screen is locked, xscreensaver is asked this often whether it still runs.
constexpr int pollWhileLockedMs = 3000;

// -time gets this long to answer; one that hangs (an X server that does not answer) counts as no answer.
constexpr int timeLimitMs = 5000;

std::unique_ptr<QProcess> quietProcess(QObject* parent) {
    auto process = std::make_unique<QProcess>(parent);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // It ends with us: a -watch would otherwise wait for the display to go.
    process->setChildProcessModifier(endWithParent);
    return process;
}

// A process is never deleted from inside its own signal.
void dispose(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    process.release()->deleteLater();
}

} // namespace

XScreensaverWatch::XScreensaverWatch(QString command, bool hasDisplay, Changed changed)
    : command_(std::move(command)), available_(hasDisplay && QFileInfo(command_).isExecutable()),
      changed_(std::move(changed)) {
    poll_.setInterval(pollWhileLockedMs);
    connect(&poll_, &QTimer::timeout, this, [this] { check(); });
}

XScreensaverWatch::~XScreensaverWatch() {
    dispose(watch_);
    dispose(time_);
}

void XScreensaverWatch::refresh(std::function<void()> done) {
    waiting_.push_back(std::move(done));
    check();
}

// Reads the state with -time. -watch runs from before that read on, so that no change falls between the two.
void XScreensaverWatch::check() {
    if (!available_) {
        QTimer::singleShot(0, this, [this] {
            for (auto& done : std::exchange(waiting_, {}))
                done();
        });
        return;
    }
    if (time_) return; // its end answers everyone waiting
    if (!watch_) watch();
    time_ = quietProcess(this);
    QProcess* process = time_.get();
    // What was heard (`state`, nothing when no xscreensaver runs) is reported before anyone waiting is
    // answered; a -time that hung or could not start tells nothing, and the state stays as it was.
    auto finish = [this](bool heard, std::optional<bool> state) {
        dispose(time_);
        auto waiting = std::exchange(waiting_, {});
        if (heard) report(state);
        for (auto& done : waiting)
            done();
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit) return finish(false, std::nullopt);
        // "XScreenSaver 6.06: screen locked since ...", "... blanked since ...", "... non-blanked since ...";
        // without an xscreensaver on the display it fails.
        const QString said = QString::fromLocal8Bit(process->readAllStandardOutput());
        if (code == 0 && said.contains(QLatin1String("XScreenSaver")))
            return finish(true, said.contains(QLatin1String("screen locked")));
        finish(true, std::nullopt);
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false, std::nullopt);
    });
    QTimer::singleShot(timeLimitMs, process, [process] { process->kill(); });
    process->start(command_, {QStringLiteral("-time")});
}

void XScreensaverWatch::watch() {
    watch_ = quietProcess(this);
    connect(watch_.get(), &QProcess::readyReadStandardOutput, this, [this] { readWatch(); });
    connect(watch_.get(), &QProcess::finished, this, [this] { watchEnded(); });
    connect(watch_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) watchEnded();
    });
    watch_->start(command_, {QStringLiteral("-watch")});
}

void XScreensaverWatch::readWatch() {
    while (watch_ && watch_->canReadLine()) {
        // "LOCK <date>" when the screen locks; "UNBLANK <date>" when it is back, and when xscreensaver
        // starts; a blank without a lock ("BLANK") changes nothing we follow.
        const QByteArray line = watch_->readLine().trimmed();
        const QByteArray word = line.left(line.indexOf(' '));
        if (word == "LOCK")
            report(true);
        else if (word == "UNBLANK")
            report(false);
    }
}

// -watch ends only when it cannot reach the display: it is started again with the next read.
void XScreensaverWatch::watchEnded() {
    dispose(watch_);
}

void XScreensaverWatch::report(std::optional<bool> locked) {
    if (locked.value_or(false))
        poll_.start();
    else
        poll_.stop();
    if (locked == state_) return;
    state_ = locked;
    if (changed_) changed_(locked);
}

} // namespace varnel::linux_platform
