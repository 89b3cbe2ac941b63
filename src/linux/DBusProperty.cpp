/*
 * Keeps the last known value of one D-Bus property, fed from two sources. The follower sends Get
 * at construction and again for a new owner, and its answer goes through variantReply into set();
 * PropertiesChanged signals go through readPropertiesChange and onSignal to the same place. set()
 * stores the value before it runs the callback, so the callback can read value().
 */
#include "linux/DBusProperty.h"

#include <QDBusArgument>

#include "linux/DBusCall.h"

namespace varnel::linux_platform {
namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage getCall(const QString& service, const QString& path, const QString& interface,
                     const QString& name) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    return call;
}

} // namespace

// The dictionary may come already converted or still as a QDBusArgument. The signature is checked
// before the extraction, since >> returns nothing that would tell of a mismatch.
std::optional<QVariantMap> variantMap(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) return value.toMap();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a{sv}")) return std::nullopt;
    QVariantMap map;
    arg >> map;
    return map;
}

std::optional<PropertiesChange> readPropertiesChange(const QDBusMessage& signal) {
    if (signal.signature() != QLatin1String("sa{sv}as")) return std::nullopt;
    // The signature check above means there are exactly three arguments, so at(0) to at(2) are in
    // range.
    const QVariantList args = signal.arguments();
    auto changed = variantMap(args.at(1));
    if (!changed) return std::nullopt;
    QStringList invalidated;
    const QVariant& third = args.at(2);
    if (third.metaType() == QMetaType::fromType<QStringList>())
        invalidated = third.toStringList();
    else if (third.metaType() == QMetaType::fromType<QDBusArgument>())
        third.value<QDBusArgument>() >> invalidated;
    return PropertiesChange{args.at(0).toString(), *changed, invalidated};
}

// getCall reads the members interface_ and name_, not the moved-from parameters, so follower_ must
// stay declared after them.
DBusProperty::DBusProperty(QDBusConnection bus, QString service, QString path, QString interface,
                           QString name, std::function<void()> changed)
    : interface_(std::move(interface)), name_(std::move(name)), changed_(std::move(changed)),
      follower_(bus, getCall(service, path, interface_, name_), path, propertiesInterface,
                QStringLiteral("PropertiesChanged"),
                {.answered =
                     [this](const QDBusMessage& reply) {
                         // Set before set() runs the callback, which then sees settled() as true.
                         // An error settles the property too, with no value.
                         settled_ = true;
                         set(variantReply(reply));
                     },
                 .signalled = [this](const QDBusMessage& m) { onSignal(m); },
                 // A new owner is read again; with none, nothing is known.
                 .ownerChanged =
                     [this](bool present) {
                         // When one owner directly follows another, the old value stays until the
                         // new owner's answer replaces it.
                         if (!present) set(std::nullopt);
                     }}) {
    follower_.read();
}

void DBusProperty::set(std::optional<QVariant> value) {
    value_ = std::move(value);
    if (changed_) changed_();
}

void DBusProperty::onSignal(const QDBusMessage& message) {
    auto change = readPropertiesChange(message);
    if (!change || change->interface != interface_) return;
    if (auto it = change->changed.find(name_); it != change->changed.end()) {
        // A value told by a signal settles the property as well, even while the first read is
        // still waiting.
        settled_ = true;
        set(*it);
    } else if (change->invalidated.contains(name_)) {
        // The signal only names the property as changed, without its new value, so that has to be
        // asked for.
        follower_.read();
    }
}

} // namespace varnel::linux_platform
