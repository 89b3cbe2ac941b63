#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// Ways of asking the desktop for the lock besides logind's own. Each answers later, on the main loop,
// unless `context` is gone by then.

// Answers that this way is not there, later, as every way answers.
void answerMissing(QObject* context, std::function<void(LockAnswer)> answered);

// Runs a program without waiting: asked when it exits with status 0, refused with what it said (else how it
// ended) otherwise, missing when there is no such program to run. One still running when the engine asks the
// next way answers nothing, and is ended with all it started.
void runLockProgram(QObject* context, const QString& program, const QStringList& arguments,
                    std::function<void(LockAnswer)> answered);

// Calls Lock on a screen saver service of the session bus: missing when the bus, the service or its Lock is
// not there.
void callScreenSaverLock(const QDBusConnection& bus, const QString& service, const QString& path,
                         QObject* context, std::function<void(LockAnswer)> answered);

} // namespace varnel::linux_platform
