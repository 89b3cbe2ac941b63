#include "linux/ScreenSaverWatch.h"

#include <algorithm>
#include <utility>

#include "linux/DBusCall.h"

namespace varnel::linux_platform {

ScreenSaverWatch::ScreenSaverWatch(QDBusConnection bus, Changed changed) : changed_(std::move(changed)) {
    for (const auto& known : screenSaverServices) {
        const QString name = QLatin1String(known.name);
        auto service = std::make_unique<Service>();
        Service* s = service.get();
        s->source = known.way;
        QDBusMessage call = QDBusMessage::createMethodCall(name, QLatin1String(known.path), name,
                                                           QStringLiteral("GetActive"));
        call.setAutoStartService(false);
        // Some desktops announce the same object at more than one path: listen at every path of the owner.
        s->follower = std::make_unique<DBusFollower>(
            bus, call, QString(), name, QStringLiteral("ActiveChanged"),
            DBusFollower::Hooks{.answered =
                                    [this, s](const QDBusMessage& reply) {
                                        if (!isError(reply) && reply.signature() == QLatin1String("b"))
                                            report(*s, reply.arguments().at(0).toBool());
                                        checkSettled();
                                    },
                                .signalled =
                                    [this, s](const QDBusMessage& m) {
                                        if (m.signature() != QLatin1String("b")) return;
                                        report(*s, m.arguments().at(0).toBool());
                                    },
                                // What the owner said went with it. With none, nothing is known until one
                                // comes, and a read still waiting is answered by the going.
                                .ownerChanged =
                                    [this, s](bool present) {
                                        if (s->active.has_value()) report(*s, std::nullopt);
                                        if (!present) checkSettled();
                                    }});
        services_.push_back(std::move(service));
    }
}

ScreenSaverWatch::~ScreenSaverWatch() = default;

void ScreenSaverWatch::refresh(std::function<void()> done) {
    waiting_.push_back(std::move(done));
    for (auto& service : services_)
        if (!service->follower->reading()) service->follower->read();
}

bool ScreenSaverWatch::active() const {
    return std::any_of(services_.begin(), services_.end(),
                       [](const auto& service) { return service->active.value_or(false); });
}

void ScreenSaverWatch::report(Service& service, std::optional<bool> active) {
    service.active = active;
    if (changed_) changed_(service.source, active);
}

void ScreenSaverWatch::checkSettled() {
    if (waiting_.empty() || std::any_of(services_.begin(), services_.end(),
                                        [](const auto& service) { return service->follower->reading(); }))
        return;
    for (auto& done : std::exchange(waiting_, {}))
        done();
}

} // namespace varnel::linux_platform
