// Running the Qt event loop in tests: until a condition holds, over what is queued, or for a set time.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>

namespace varnel::test {

// Runs the event loop until `condition` holds or `ms` have passed; tells whether it holds.
inline bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
}

// Lets the work already queued run, and the work it queues in turn: posted and queued calls, a coalesced
// change, what the loop deletes on its way round. Waits on no clock.
inline void runQueued() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop for `ms`: only for showing that something does NOT happen in that time.
inline void holdFor(int ms) {
    QTest::qWait(ms);
}

} // namespace varnel::test
