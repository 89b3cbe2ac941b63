#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QVariant>

#include "linux/DBusFollower.h"

namespace varnel::linux_platform {

// One PropertiesChanged signal, read only when it has the standard form (s, a{sv}, as).
struct PropertiesChange {
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
};
std::optional<PropertiesChange> readPropertiesChange(const QDBusMessage& signal);

// A variant that holds an a{sv} dictionary, as a map; nothing for any other content.
std::optional<QVariantMap> variantMap(const QVariant& value);

// Follows one property of one object of a system service: read when the service appears, updated by
// its PropertiesChanged signals, forgotten when the service goes away. `changed` runs after every read
// and every change, also when the value becomes unknown.
class DBusProperty final : public QObject {
  public:
    DBusProperty(QDBusConnection bus, QString service, QString path, QString interface, QString name,
                 std::function<void()> changed);

    // Nothing while unknown: the service is missing, the read failed or has not answered yet.
    const std::optional<QVariant>& value() const { return value_; }
    // The first read has been answered (with a value or an error).
    bool settled() const { return settled_; }

  private:
    void set(std::optional<QVariant> value);
    void onSignal(const QDBusMessage& message);

    QString interface_, name_;
    std::function<void()> changed_;
    std::optional<QVariant> value_;
    bool settled_ = false;
    DBusFollower follower_;
};

} // namespace varnel::linux_platform
