// What the tray benchmarks share: the room the programs run in (a virtual X display with a tray host, the
// BlueZ and logind stand-ins, a watched phone on the desk), starting and ending the programs, and reading
// their CPU time and resident memory.
#pragma once

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "Desktop.h"
#include "support/DeskPhone.h"
#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {

// The CPU time a process's threads have run so far, in seconds, to the nanosecond: the D-Bus work of a Qt
// program happens on a thread of its own.
double cpuSeconds(qint64 pid);
// Resident memory in MiB.
double rssMiB(qint64 pid);

// One figure of both programs and their ratio.
void row(const char* what, const char* unit, double varnel, double bare);

std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment);
// Starts varnel, under the command in VARNEL_BENCH_WRAPPER when it is set (for a profiler:
// "valgrind --tool=callgrind"), else as it is.
std::unique_ptr<QProcess> launchVarnel(const QString& program, const QProcessEnvironment& environment);
void end(QProcess& process);

// The desktop, the system bus with the stand-ins, and a home whose settings watch the desk phone, and with
// `devices` above one as many of the user's devices in all (a watch, a tablet).
class Room {
  public:
    explicit Room(int devices = 1);
    // Why the room is not usable; empty when it is.
    const QString& failure() const { return failure_; }
    Desktop& desktop() { return desktop_; }
    MockBus& system() { return system_; }
    DeskPhone& phone() { return phone_; }
    // The watched devices' object paths in the BlueZ stand-in, the phone's first.
    const QStringList& devices() const { return devices_; }
    const TempDir& home() const { return home_; }
    // For the programs: the desktop, the stand-ins' bus and the home.
    QProcessEnvironment environment() const;

  private:
    Desktop desktop_;
    MockBus system_;
    DeskPhone phone_;
    TempDir home_;
    QStringList devices_;
    QString failure_;
};

} // namespace varnel::test
