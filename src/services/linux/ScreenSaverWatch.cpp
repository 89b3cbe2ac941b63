/*
 * Keeps the last known active state of each listed screen saver service and passes on what it
 * hears. GetActive replies, ActiveChanged signals and owner changes all go through report. A read
 * ends in settle, either by its reply or by the service leaving, and the last one to end releases
 * the callbacks queued by refresh. Construction only sets up listening; the first reads come from
 * refresh or from a service gaining an owner.
 */
#include "services/linux/ScreenSaverWatch.h"

#include <algorithm>
#include <utility>

#include "services/linux/DBusCall.h"

namespace varnel::linux_platform {

ScreenSaverWatch::ScreenSaverWatch(QDBusConnection bus, Changed changed)
    : bus_(bus), changed_(std::move(changed)) {
    for (const auto& known : screenSaverServices) {
        const QString name = QLatin1String(known.name);
        auto service = std::make_unique<Service>();
        // The lambdas below keep this pointer. It stays valid when the vector grows, because each
        // Service is a separate heap object that is never removed.
        Service* s = service.get();
        s->source = known.way;
        s->name = name;
        s->path = QLatin1String(known.path);
        s->watcher =
            std::make_unique<QDBusServiceWatcher>(name, bus_, QDBusServiceWatcher::WatchForOwnerChange);
        connect(s->watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, s](const QString&, const QString&, const QString& newOwner) {
                    // What the owner said went with it; a new one starts from scratch. With none, nothing
                    // is known until one comes, and a read still waiting is answered by the going.
                    ++s->generation;
                    if (s->active.has_value()) report(*s, std::nullopt);
                    if (!newOwner.isEmpty()) return read(*s);
                    settle(*s);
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

void ScreenSaverWatch::refresh(std::function<void()> done) {
    waiting_.push_back(std::move(done));
    // A service already being read is not asked twice; its pending answer serves this caller too.
    // Callers that were waiting before also wait for the reads started here.
    for (auto& service : services_)
        if (!service->reading) read(*service);
}

bool ScreenSaverWatch::active() const {
    return std::any_of(services_.begin(), services_.end(),
                       [](const auto& service) { return service->active.value_or(false); });
}

void ScreenSaverWatch::read(Service& service) {
    // Numbers this read, so that its reply is ignored once an owner change or a newer read has
    // raised the count.
    const std::uint64_t generation = ++service.generation;
    service.reading = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service.name, service.path, service.name, QStringLiteral("GetActive"));
    call.setAutoStartService(false);
    callAsync(bus_, call, this, [this, &service, generation](const QDBusMessage& reply) {
        if (generation != service.generation) return;
        // An error or an unexpected reply leaves the last known state alone but still settles, so
        // one failing service cannot hold up refresh.
        if (!isError(reply) && reply.signature() == QLatin1String("b"))
            report(service, reply.arguments().at(0).toBool());
        settle(service);
    });
}

void ScreenSaverWatch::settle(Service& service) {
    service.reading = false;
    checkSettled();
}

// Repeats are passed on as well, so the listener may hear the same state twice. A signal arriving
// during a read is reported without ending that read.
void ScreenSaverWatch::report(Service& service, std::optional<bool> active) {
    service.active = active;
    if (changed_) changed_(service.source, active);
}

void ScreenSaverWatch::checkSettled() {
    if (waiting_.empty() ||
        std::any_of(services_.begin(), services_.end(), [](const auto& service) { return service->reading; }))
        return;
    // The list is emptied before the callbacks run, so one that calls refresh again queues for the
    // next round and does not alter the list being walked.
    for (auto& done : std::exchange(waiting_, {}))
        done();
}

} // namespace varnel::linux_platform
