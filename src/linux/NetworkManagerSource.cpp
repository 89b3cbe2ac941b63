#include "linux/NetworkManagerSource.h"

#include <QDBusObjectPath>

namespace varnel::linux_platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");

} // namespace

NetworkManagerSource::NetworkManagerSource(QDBusConnection bus)
    : bus_(bus), primaryPath_(bus, service, QStringLiteral("/org/freedesktop/NetworkManager"), service,
                              QStringLiteral("PrimaryConnection"), [this] { followPrimary(); }) {}

void NetworkManagerSource::followPrimary() {
    // "/" is NetworkManager's word for no connection.
    QString path;
    if (const auto& value = primaryPath_.value(); value && value->canConvert<QDBusObjectPath>())
        path = value->value<QDBusObjectPath>().path();
    if (path == QLatin1String("/")) path.clear();
    if (path != followed_) {
        followed_ = path;
        id_.reset();
        if (!path.isEmpty())
            id_ = std::make_unique<DBusProperty>(
                bus_, service, path, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                QStringLiteral("Id"), [this] { update(); });
    }
    update();
}

void NetworkManagerSource::update() {
    // A new primary connection whose name is still being read is no change yet: a reconnection to the
    // same network would otherwise pass through "no network" and count as arriving anew.
    if (id_ && !id_->settled()) return;
    std::optional<std::string> primary;
    if (id_ && id_->value() && id_->value()->metaType() == QMetaType::fromType<QString>() &&
        !id_->value()->toString().isEmpty())
        primary = id_->value()->toString().toStdString();
    const bool available = primaryPath_.value().has_value();
    if (primary == primary_ && available == available_) return;
    primary_ = std::move(primary);
    available_ = available;
    if (changed_) changed_();
}

} // namespace varnel::linux_platform
