#include "linux/SystemdLoginAgent.h"

#include <QDBusMessage>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "linux/AgentUnit.h"
#include "linux/AtomicFile.h"

namespace varnel::linux_platform {
namespace {

// The user's manager answers within milliseconds; a manager that hangs must not hold the program for long.
constexpr int replyTimeoutMs = 5000;

QDBusMessage callManager(const QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, replyTimeoutMs);
}

// A refusal said as the user would say it, what to do instead, and the system's own words after it.
std::string explained(const std::string& reason, const std::string& next, const std::string& own) {
    return reason + ". " + next + ". (" + own + ")";
}

Failure failureOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return std::nullopt;
    const QString name = reply.errorName();
    const std::string message = reply.errorMessage().toStdString();
    const std::string own = message.empty() ? name.toStdString() : message;
    auto is = [&name](const char* error) { return name == QLatin1String(error); };
    if (is("org.freedesktop.DBus.Error.ServiceUnknown") || is("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return explained("the service manager (systemd --user) is not running in this session",
                         "Add Varnel to your desktop's startup programs instead", own);
    if (is("org.freedesktop.DBus.Error.NoReply") || is("org.freedesktop.DBus.Error.Timeout") ||
        is("org.freedesktop.DBus.Error.TimedOut"))
        return explained("the service manager did not answer", "Try again in a moment", own);
    if (is("org.freedesktop.DBus.Error.Disconnected") || is("org.freedesktop.DBus.Error.NoServer"))
        return explained("there is no session bus", "Log in to a desktop session, then try again", own);
    return explained("the service manager refused",
                     "Try again, or add Varnel to your desktop's startup programs", own);
}

QString unitName() {
    return QString::fromUtf8(agentUnitName.data(), qsizetype(agentUnitName.size()));
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The format's booleans are "true" and "false"; desktops read them regardless of case.
std::optional<bool> boolean(std::string_view value) {
    auto is = [value](std::string_view word) {
        return std::equal(value.begin(), value.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

// Desktops skip an autostart entry that is hidden or, by GNOME's key, not enabled: that is the user's "off".
bool autostartOn(std::string_view text) {
    bool entryGroup = false;
    std::optional<bool> hidden, enabled;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            entryGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!entryGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::optional<bool> value = boolean(trimmed(line.substr(equals + 1)));
        if (!value) continue;
        if (key == "Hidden") hidden = value;
        if (key == "X-GNOME-Autostart-enabled") enabled = value;
    }
    return hidden != true && enabled != false;
}

// The outermost of `path` and its folders that does not exist yet: what making `path` adds to the disk.
std::optional<std::filesystem::path> notYetThere(const std::filesystem::path& path) {
    std::optional<std::filesystem::path> outermost;
    std::error_code error;
    for (auto p = path; !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        outermost = p;
        if (p == p.parent_path()) break;
    }
    return outermost;
}

} // namespace

AgentStatus SystemdLoginAgent::agentStatus() {
    const QDBusMessage reply = callManager(setup_.bus, "GetUnitFileState", {unitName()});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() == "org.freedesktop.systemd1.NoSuchUnit" ? AgentStatus::notFound
                                                                          : AgentStatus::notRegistered;
    const QVariantList values = reply.arguments();
    if (!values.isEmpty() && values.front().toString() == "enabled") return AgentStatus::enabled;
    return AgentStatus::notRegistered;
}

Failure SystemdLoginAgent::registerAgent() {
    // An installed program ships its unit; one run from a build tree writes an equivalent unit of its own,
    // and takes it away again (with any folder made for it) when the manager does not enable it.
    std::optional<std::filesystem::path> added;
    Failure failed;
    std::error_code error;
    if (!std::filesystem::exists(installedAgentUnit(setup_.executable), error)) {
        const auto file = setup_.userUnits / std::string(agentUnitName);
        added = notYetThere(file);
        std::filesystem::create_directories(setup_.userUnits, error);
        if (auto written = replaceFileAtomically(file, agentUnitText(setup_.executable)); !written)
            failed = explained("its service file could not be written",
                               "Check that " + setup_.userUnits.string() + " can be written",
                               "cannot write " + *written.error);
        if (!failed) failed = failureOf(callManager(setup_.bus, "Reload"));
    }
    if (!failed)
        failed =
            failureOf(callManager(setup_.bus, "EnableUnitFiles", {QStringList{unitName()}, false, true}));
    if (failed) {
        if (added) std::filesystem::remove_all(*added, error);
        return failed;
    }
    return failureOf(callManager(setup_.bus, "Reload"));
}

Failure SystemdLoginAgent::unregisterAgent() {
    if (Failure failed =
            failureOf(callManager(setup_.bus, "DisableUnitFiles", {QStringList{unitName()}, false})))
        return failed;
    return failureOf(callManager(setup_.bus, "Reload"));
}

Failure SystemdLoginAgent::stopAgent() {
    // The manager takes the stop as our own end: Restart= does not bring the program back.
    return failureOf(callManager(setup_.bus, "StopUnit", {unitName(), QStringLiteral("replace")}));
}

bool SystemdLoginAgent::legacyItemEnabled() {
    const FileRead entry = readRegularFile(setup_.autostart);
    return entry.bytes && autostartOn(*entry.bytes);
}

Failure SystemdLoginAgent::unregisterLegacyItem() {
    std::error_code error;
    std::filesystem::remove(setup_.autostart, error);
    if (error) return error.message();
    return std::nullopt;
}

} // namespace varnel::linux_platform
