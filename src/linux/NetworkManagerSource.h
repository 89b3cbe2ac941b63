#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>

#include "engine/Platform.h"
#include "linux/DBusProperty.h"

namespace varnel::linux_platform {

// The primary connection from NetworkManager: its `PrimaryConnection`, and that active connection's
// `Id`, each followed through its change signals. Without NetworkManager there is no network source.
class NetworkManagerSource final : public QObject, public NetworkSource {
  public:
    explicit NetworkManagerSource(QDBusConnection bus);

    bool available() override { return available_; }
    std::optional<std::string> primary() override { return primary_; }
    void subscribe(std::function<void()> changed) override { changed_ = std::move(changed); }

  private:
    void followPrimary();
    void update();

    QDBusConnection bus_;
    DBusProperty primaryPath_;
    QString followed_;
    std::unique_ptr<DBusProperty> id_;
    bool available_ = false;
    std::optional<std::string> primary_;
    std::function<void()> changed_;
};

} // namespace varnel::linux_platform
