#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace varnel::linux_platform {

// xscreensaver, which has no service on the bus that tells its state: `xscreensaver-command -time` says
// whether it runs and whether the screen is locked now, and `-watch`, kept running all along, prints each
// change (LOCK, UNBLANK ...; UNBLANK also when xscreensaver starts). `-watch` stays silent when xscreensaver
// ends, so while the screen is locked -time is asked every few seconds: a lock whose locker has gone is a
// lock no more.
class XScreensaverWatch final : public QObject {
  public:
    // Locked or not, or nothing once xscreensaver is no longer followed (it ended, or never ran).
    using Changed = std::function<void(std::optional<bool> locked)>;

    // `command` is xscreensaver-command by its absolute path; without an X display there is nothing to
    // follow.
    XScreensaverWatch(QString command, bool hasDisplay, Changed changed);
    ~XScreensaverWatch() override;

    // Reads the state (the first time, or again); `done` runs once it is read, or xscreensaver is known not
    // to run here.
    void refresh(std::function<void()> done);
    // xscreensaver runs and is followed.
    bool running() const { return state_.has_value(); }
    bool locked() const { return state_.value_or(false); }
    const QString& command() const { return command_; }

  private:
    void check();
    void watch();
    void readWatch();
    void watchEnded();
    void report(std::optional<bool> locked);

    QString command_;
    bool available_;
    Changed changed_;
    std::optional<bool> state_;
    std::unique_ptr<QProcess> watch_;
    std::unique_ptr<QProcess> time_;
    QTimer poll_; // asks -time while the screen is locked
    std::vector<std::function<void()>> waiting_;
};

} // namespace varnel::linux_platform
