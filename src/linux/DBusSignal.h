#pragma once

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace varnel::linux_platform {

// Listens for one D-Bus signal, from whoever owns `service` at the time and nobody else, at `path`
// (every path when empty). The bus daemon and QtDBus both filter on the sender, so a look-alike
// signal from another connection never arrives here. The handler gets the whole message and checks
// its signature itself.
class DBusSignal final : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QDBusMessage&)>;

    DBusSignal(QDBusConnection bus, QString service, QString path, QString interface, QString name,
               Handler handler);
    ~DBusSignal() override;

  private slots:
    void deliver(const QDBusMessage& message);

  private:
    QDBusConnection bus_;
    QString service_, path_, interface_, name_;
    Handler handler_;
};

} // namespace varnel::linux_platform
