#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace varnel::app {

// Qt keeps one connection to the session bus for the life of the program, and the tray icon, the
// program's service name and the notifications all live on it: when the session bus goes away (restarted
// under a running desktop) they are gone for good, with no way to move them to a new connection. The watch
// notices the loss (`lost`), then looks every 2 s for a bus answering at the session address again, and
// once there is one calls `back`: the program then starts again in place, which registers all of it on the
// new bus.
class SessionBusReturn final : public QObject {
  public:
    SessionBusReturn(std::function<void()> lost, std::function<void()> back);

  private:
    void look();

    std::function<void()> lost_, back_;
    QTimer timer_;
    // Lost: it was there, and is gone.
    bool busLost_ = false;
};

} // namespace varnel::app
