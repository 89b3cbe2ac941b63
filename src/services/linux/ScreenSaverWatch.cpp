#include "services/linux/ScreenSaverWatch.h"

#include <utility>

#include "services/linux/DBusCall.h"

namespace varnel::linux_platform {

ScreenSaverWatch::ScreenSaverWatch(QDBusConnection bus, Changed changed)
    : bus_(bus), changed_(std::move(changed)) {
    const std::pair<QString, QString> known[] = {
        {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
        {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
    };
    for (const auto& [name, path] : known) {
        auto service = std::make_unique<Service>();
        Service* s = service.get();
        s->name = name;
        s->path = path;
        s->interface = name;
        s->watcher =
            std::make_unique<QDBusServiceWatcher>(name, bus_, QDBusServiceWatcher::WatchForOwnerChange);
        connect(s->watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, s](const QString&, const QString&, const QString& newOwner) {
                    // A new owner starts from scratch; with none, nothing is known until one comes.
                    ++s->generation;
                    s->active.reset();
                    if (!newOwner.isEmpty()) read(*s);
                });
        // Some desktops announce the same object at more than one path: listen at every path of the owner.
        s->signal = std::make_unique<DBusSignal>(bus_, name, QString(), name, QStringLiteral("ActiveChanged"),
                                                 [this, s](const QDBusMessage& m) {
                                                     if (m.signature() != QLatin1String("b")) return;
                                                     report(*s, m.arguments().at(0).toBool());
                                                 });
        services_.push_back(std::move(service));
    }
}

ScreenSaverWatch::~ScreenSaverWatch() = default;

void ScreenSaverWatch::start(std::function<void()> ready) {
    ready_ = std::move(ready);
    for (auto& service : services_)
        read(*service);
}

bool ScreenSaverWatch::active() const {
    for (const auto& service : services_)
        if (service->active.value_or(false)) return true;
    return false;
}

void ScreenSaverWatch::read(Service& service) {
    const std::uint64_t generation = ++service.generation;
    QDBusMessage call = QDBusMessage::createMethodCall(service.name, service.path, service.interface,
                                                       QStringLiteral("GetActive"));
    callAsync(bus_, call, this, [this, &service, generation](const QDBusMessage& reply) {
        if (generation != service.generation) return;
        service.settled = true;
        if (!isError(reply) && reply.signature() == QLatin1String("b"))
            report(service, reply.arguments().at(0).toBool());
        checkReady();
    });
}

void ScreenSaverWatch::report(Service& service, bool active) {
    service.active = active;
    if (!ready_ && changed_) changed_(active);
}

void ScreenSaverWatch::checkReady() {
    if (!ready_) return;
    for (const auto& service : services_)
        if (!service->settled) return;
    std::exchange(ready_, nullptr)();
}

} // namespace varnel::linux_platform
