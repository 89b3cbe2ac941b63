/*
 * Turns the program's start at login on and off by asking the user's systemd manager over D-Bus,
 * and can detect and remove a separate autostart file. Each request blocks until the manager
 * answers, for at most five seconds, so registerAgent with its up to three requests can take
 * fifteen. A Failure is empty on success and holds a text otherwise.
 */
#include "services/linux/SystemdLoginAgent.h"

#include <QDBusMessage>
#include <QStringList>
#include <system_error>

#include "services/linux/AgentUnit.h"
#include "services/linux/AtomicFile.h"

namespace varnel::linux_platform {
namespace {

// The user's manager answers within milliseconds; a manager that hangs must not hold the program for long.
constexpr int replyTimeoutMs = 5000;

QDBusMessage callManager(const QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                                       "org.freedesktop.systemd1.Manager", method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, replyTimeoutMs);
}

Failure failureOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return std::nullopt;
    std::string message = reply.errorMessage().toStdString();
    return message.empty() ? reply.errorName().toStdString() : message;
}

QString unitName() { return QString::fromUtf8(agentUnitName.data(), qsizetype(agentUnitName.size())); }

} // namespace

AgentStatus SystemdLoginAgent::agentStatus() {
    const QDBusMessage reply = callManager(setup_.bus, "GetUnitFileState", {unitName()});
    // Only NoSuchUnit means notFound; every other error, a timeout among them, reads as
    // notRegistered.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() == "org.freedesktop.systemd1.NoSuchUnit" ? AgentStatus::notFound
                                                                          : AgentStatus::notRegistered;
    const QVariantList values = reply.arguments();
    // The answer must be exactly "enabled": "disabled", "static" and "enabled-runtime" all end as
    // notRegistered.
    if (!values.isEmpty() && values.front().toString() == "enabled") return AgentStatus::enabled;
    return AgentStatus::notRegistered;
}

Failure SystemdLoginAgent::registerAgent() {
    // An installed program ships its unit; one run from a build tree writes an equivalent unit of its own.
    std::error_code error;
    if (!std::filesystem::exists(installedAgentUnit(setup_.executable), error)) {
        std::filesystem::create_directories(setup_.userUnits, error);
        const auto file = setup_.userUnits / std::string(agentUnitName);
        if (!replaceFileAtomically(file, agentUnitText(setup_.executable)))
            return "cannot write " + file.string();
        // The manager has to read the new unit from disk before it is asked to enable it.
        if (Failure failed = failureOf(callManager(setup_.bus, "Reload"))) return failed;
    }
    // The first flag is runtime, false so that the change outlasts a reboot; the second is force,
    // true to replace conflicting links.
    if (Failure failed = failureOf(callManager(setup_.bus, "EnableUnitFiles", {QStringList{unitName()}, false, true})))
        return failed;
    return failureOf(callManager(setup_.bus, "Reload"));
}

Failure SystemdLoginAgent::unregisterAgent() {
    // Disabling takes away the links that start the unit; a unit file written by registerAgent is
    // not deleted here.
    if (Failure failed = failureOf(callManager(setup_.bus, "DisableUnitFiles", {QStringList{unitName()}, false})))
        return failed;
    return failureOf(callManager(setup_.bus, "Reload"));
}

bool SystemdLoginAgent::legacyItemEnabled() {
    std::error_code error;
    return std::filesystem::is_regular_file(setup_.autostart, error);
}

Failure SystemdLoginAgent::unregisterLegacyItem() {
    std::error_code error;
    // Removing a file that is not there sets no error, so a repeated call succeeds too.
    std::filesystem::remove(setup_.autostart, error);
    if (error) return error.message();
    return std::nullopt;
}

} // namespace varnel::linux_platform
