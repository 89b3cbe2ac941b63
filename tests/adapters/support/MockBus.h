// A private D-Bus daemon with python-dbusmock services on it, standing in for the system bus.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>

#include "support/EventLoop.h"

namespace varnel::test {

class MockBus {
  public:
    MockBus();
    ~MockBus();
    MockBus(const MockBus&) = delete;
    MockBus& operator=(const MockBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // The connection the adapters under test use.
    QDBusConnection bus() const;
    // The test's own connection, for driving the mocks.
    QDBusConnection control() const;

    // Starts python-dbusmock with a template (a name, or a file of tests/adapters/mocks) and waits until
    // it owns `service`. False when it did not come up.
    bool start(const QString& service, const QString& templ,
               const QString& parameters = QStringLiteral("{}"));
    // Starts python-dbusmock with one empty object of `interface` at `path`, to be given methods through
    // its org.freedesktop.DBus.Mock interface.
    bool startObject(const QString& service, const QString& path, const QString& interface);
    // Makes `service` activatable: the bus runs `exec` (a command line) when a call that may start a service
    // is sent to it.
    bool addActivatable(const QString& service, const QString& exec);
    // Ends that service's process and waits until its name has left the bus.
    bool stop(const QString& service);

    // A blocking call from the test's connection.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {});
    // A call on a mock object's control interface (org.freedesktop.DBus.Mock or the template's own).
    QDBusMessage mock(const QString& service, const QString& path, const QString& method,
                      const QVariantList& args = {},
                      const QString& interface = QStringLiteral("org.freedesktop.DBus.Mock"));
    // The arguments of each call of `method` on the mock object at `path`, in order; nothing when the mock
    // cannot be asked.
    std::optional<std::vector<QVariantList>> calls(const QString& service, const QString& path,
                                                   const QString& method);
    // How many times the mock object at `path` was called with `method`.
    int callCount(const QString& service, const QString& path, const QString& method);
    // Sets a property through org.freedesktop.DBus.Properties.Set, which the mock announces.
    QDBusMessage setProperty(const QString& service, const QString& path, const QString& interface,
                             const QString& name, const QVariant& value);

    static QString mocksDir();

  private:
    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments);
    bool startMock(const QString& service, const QStringList& arguments);

    QString folder_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QString busName_, controlName_;
    std::map<QString, std::unique_ptr<QProcess>> mocks_;
};

} // namespace varnel::test
