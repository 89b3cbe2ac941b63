/*
 * Makes a running program reachable on a D-Bus connection, so that another copy can ask it to show
 * its panel, and holds the asking side too. publish exports the object and claims the name, the
 * destructor takes both back, and askRunningCopyToOpenPanel blocks until an answer, an error or
 * three seconds have passed.
 */
#include "services/linux/AppService.h"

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

} // namespace

AppService::AppService(QDBusConnection bus, std::function<void()> openPanel)
    : bus_(bus), openPanel_(std::move(openPanel)) {}

AppService::~AppService() {
    if (!published_) return;
    bus_.unregisterObject(path());
    if (QDBusConnectionInterface* daemon = bus_.interface()) daemon->unregisterService(name());
}

bool AppService::publish() {
    QDBusConnectionInterface* daemon = bus_.interface();
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object behind it.
    if (!daemon || !bus_.registerObject(path(), this, QDBusConnection::ExportScriptableSlots)) return false;
    // Set before the name is claimed: should that fail, the destructor still unregisters the
    // object.
    published_ = true;
    const auto reply = daemon->registerService(name(), QDBusConnectionInterface::QueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid();
}

void AppService::OpenPanel() {
    // The answer goes out first, so the caller is not kept waiting while the panel loads.
    QTimer::singleShot(0, this, [this] {
        if (openPanel_) openPanel_();
    });
}

bool askRunningCopyToOpenPanel(QDBusConnection bus) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(name(), path(), QStringLiteral("tolvane.varnel.App"),
                                                       QStringLiteral("OpenPanel"));
    // Nothing is started for it: only a running copy can answer.
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, answerWaitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace varnel::linux_platform
