/*
 * Ties a QtDBus signal subscription to the life of an object: the constructor connects and the
 * destructor disconnects with the same service, path, interface and name, which are kept for that.
 */
#include "linux/DBusSignal.h"

namespace varnel::linux_platform {

DBusSignal::DBusSignal(QDBusConnection bus, QString service, QString path, QString interface, QString name,
                       Handler handler)
    : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)),
      interface_(std::move(interface)), name_(std::move(name)), handler_(std::move(handler)) {
    // SLOT() finds deliver by its text at run time, so a changed name or parameter type must be
    // changed here and in the destructor too.
    bus_.connect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

DBusSignal::~DBusSignal() {
    bus_.disconnect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

void DBusSignal::deliver(const QDBusMessage& message) {
    if (handler_) handler_(message);
}

} // namespace varnel::linux_platform
