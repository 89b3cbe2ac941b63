/*
 * Follows the desktop's light or dark preference through the settings portal and keeps it as an
 * optional bool. The answer to a read and the SettingChanged signal are both decoded by
 * colourSchemeDark() and end in set(), which notifies only when the result differs. When the
 * portal leaves the bus, the preference becomes unknown.
 */
#include "linux/PortalAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include "linux/DBusCall.h"

namespace varnel::linux_platform {
namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colourScheme = QStringLiteral("color-scheme");

QDBusMessage readCall() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearance << colourScheme;
    return call;
}

} // namespace

// A variant holding a variant holding the number 1 is unwrapped twice and gives true. Anything
// that is not an integer after four levels gives nothing, as do 0 and numbers above 2.
std::optional<bool> colourSchemeDark(const QVariant& value) {
    QVariant inner = value;
    // Read answers a variant that older portals wrap once more; a few levels are plenty.
    for (int level = 0; level < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++level)
        inner = inner.value<QDBusVariant>().variant();
    const QMetaType type = inner.metaType();
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>()) return std::nullopt;
    switch (inner.toLongLong()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

PortalAppearance::PortalAppearance(QDBusConnection bus, std::function<void()> changed)
    : changed_(std::move(changed)),
      follower_(bus, readCall(), portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                {.answered =
                     [this](const QDBusMessage& reply) {
                         // Set before the value, so that a `changed` handler finds settled() true.
                         // An error settles it as well and leaves the preference unknown.
                         settled_ = true;
                         const auto value = variantReply(reply);
                         set(value ? colourSchemeDark(*value) : std::nullopt);
                     },
                 .signalled =
                     [this](const QDBusMessage& m) {
                         // This signature guarantees the three arguments read below.
                         if (m.signature() != QLatin1String("ssv")) return;
                         const QVariantList args = m.arguments();
                         if (args.at(0).toString() != appearance || args.at(1).toString() != colourScheme)
                             return;
                         // A change is the newest word, also over a read still on its way.
                         follower_.dropRead();
                         // The dropped read may have been the first one, so the signal has to
                         // settle the state in its place.
                         settled_ = true;
                         set(colourSchemeDark(args.at(2)));
                     },
                 .ownerChanged =
                     [this](bool present) {
                         if (!present) set(std::nullopt);
                     }}) {
    // Started only once all members exist, since the callbacks use them.
    follower_.read();
}

PortalAppearance::~PortalAppearance() = default;

// Unknown and light are different values here, so going from one to the other notifies. A first
// answer without a preference does not, as dark_ is empty from the beginning; only settled() shows
// it.
void PortalAppearance::set(std::optional<bool> dark) {
    if (dark == dark_) return;
    dark_ = dark;
    if (changed_) changed_();
}

} // namespace varnel::linux_platform
