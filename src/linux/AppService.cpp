#include "linux/AppService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace varnel::linux_platform {
namespace {

constexpr int answerWaitMs = 3000;

QString name() {
    return QString::fromLatin1(appServiceName);
}
QString path() {
    return QString::fromLatin1(appObjectPath);
}

// Calls `method` of the copy that holds the name, waiting a short while for its answer.
bool askRunningCopy(QDBusConnection bus, const QString& method) {
    if (!bus.isConnected()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(name(), path(), QStringLiteral("tolvane.varnel.App"), method);
    // Nothing is started for it: only a running copy can answer.
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, answerWaitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

AppService::AppService(QDBusConnection bus, std::function<void()> openPanel,
                       std::function<void()> openSettings)
    : bus_(bus), openPanel_(std::move(openPanel)), openSettings_(std::move(openSettings)) {}

AppService::~AppService() {
    if (!published_) return;
    bus_.unregisterObject(path());
    if (QDBusConnectionInterface* daemon = bus_.interface()) daemon->unregisterService(name());
}

bool AppService::publish() {
    QDBusConnectionInterface* daemon = bus_.interface();
    if (!daemon || !bus_.registerObject(path(), this, QDBusConnection::ExportScriptableSlots)) return false;
    published_ = true;
    const auto reply = daemon->registerService(name(), QDBusConnectionInterface::QueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid();
}

void AppService::OpenPanel() {
    later(openPanel_);
}

void AppService::OpenSettings() {
    later(openSettings_);
}

void AppService::later(const std::function<void()>& action) {
    // The answer goes out first, so the caller is not kept waiting while the window loads.
    QTimer::singleShot(0, this, [action] {
        if (action) action();
    });
}

bool askRunningCopyToOpenPanel(QDBusConnection bus) {
    return askRunningCopy(bus, QStringLiteral("OpenPanel"));
}

bool askRunningCopyToOpenSettings(QDBusConnection bus) {
    return askRunningCopy(bus, QStringLiteral("OpenSettings"));
}

} // namespace varnel::linux_platform
