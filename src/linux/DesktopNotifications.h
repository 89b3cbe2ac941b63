#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// Desktop notifications through org.freedesktop.Notifications on the session bus, sent without waiting.
class DesktopNotifications final : public QObject, public Notifier {
  public:
    explicit DesktopNotifications(QDBusConnection bus) : bus_(bus) {}

    // One notification of the program, with the desktop's usual time on screen; a critical one stays until
    // the user closes it. `undelivered` hears why when it was not shown: no notification service, a
    // refusal, or a service that left the bus without answering (a late answer is no failure).
    void notify(const QString& summary, const QString& body, Urgency urgency = Urgency::normal,
                Undelivered undelivered = {});
    void notify(const std::string& title, const std::string& body, Urgency urgency,
                Undelivered undelivered) override {
        notify(QString::fromStdString(title), QString::fromStdString(body), urgency, std::move(undelivered));
    }
    using Notifier::notify;
    // The standing notification. The server names a notification only in its answer, so one request is
    // under way at a time: what is asked meanwhile waits, and only the latest wish is carried out.
    void replace(const std::string& title, const std::string& body, Urgency urgency) override;
    void withdraw() override;
    // For a program about to end: one notification, sent and answered (or not) before this returns, within
    // 3 s. Answers whether it was shown.
    bool notifyBeforeExit(const QString& summary, const QString& body);

  private:
    struct Note {
        QString summary, body;
        Urgency urgency;
    };
    QDBusMessage notifyCall(const Note& note, std::uint32_t replaces);
    // Sends Notify, replacing the notification `replaces` (0: none); `answered` gets the reply or the error.
    void send(const Note& note, std::uint32_t replaces,
              std::function<void(const QDBusMessage& reply)> answered);
    void carryOut();

    QDBusConnection bus_;
    // The standing notification on screen, by the server's name for it; 0 for none.
    std::uint32_t standing_ = 0;
    bool sending_ = false;
    // What is wished for next: a note to show, or nothing (withdraw).
    std::optional<std::optional<Note>> wish_;
};

} // namespace varnel::linux_platform
