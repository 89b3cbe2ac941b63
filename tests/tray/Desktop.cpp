/*
 * Builds a throwaway X11 desktop out of helper processes and operates it through command-line
 * tools. The constructor brings up the display, a second window, the window manager and, if
 * wanted, the tray panel, waiting for the visible effect of each before going on; the first step
 * that fails leaves its reason in failure_, which tests check before anything else. The helpers
 * live in one list in starting order, which the destructor walks backwards. Clicks, keys, window
 * searches and screenshots each run a tool afresh and report only that moment, so tests poll them.
 */
#include "Desktop.h"

#include <csignal>
#include <filesystem>
#include <sys/prctl.h>

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace varnel::test {
namespace {

// Generous: other jobs may load the machine heavily.
constexpr int startLimitMs = 90000;

// One panel along the top whose only plugin is the tray.
const char* panelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

} // namespace

Desktop::Desktop(bool trayHost) {
    if (!session_.ok()) {
        failure_ = QStringLiteral("no session bus");
        return;
    }
    const QString runtime = QString::fromStdString((home_.path() / "run").string());
    QDir().mkpath(runtime);
    // Owner-only access, as the XDG rules demand of a runtime folder; programs may complain about
    // or refuse one that is open to others.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Must come before any use of environment(), which copies display_ as it is at the time of the
    // call.
    if (!startDisplay()) return;

    // The other window first: openbox announces itself a moment before it manages windows that appear, but
    // always takes on those already there.
    launch(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("200x150+40+560")},
           environment());
    // The id is kept because the window manager's arrival is read off this very window further
    // down.
    QString other;
    if (!waitFor(
            [&] {
                const auto found = windows(QStringLiteral("xlogo"));
                if (!found.empty()) other = found.front().id;
                return !other.isEmpty();
            },
            startLimitMs)) {
        failure_ = QStringLiteral("the other window did not show");
        return;
    }
    launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment());
    // A window manager sets WM_STATE on each window it manages. Seeing "Normal" on the other
    // window therefore proves that openbox is at work, which a running process alone would not.
    const bool managed = waitFor(
        [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), other, QStringLiteral("WM_STATE")})
                .contains(QLatin1String("Normal"));
        },
        startLimitMs);
    if (!managed) {
        failure_ = QStringLiteral("the window manager did not start");
        return;
    }
    if (trayHost) startTrayHost();
}

// The members outlive this body, so the session bus and the folder with the logs are still there
// while the helpers shut down. Each gets ten seconds to end by itself before it is killed.
Desktop::~Desktop() {
    // Last started, first ended: the tray host before the display it draws on.
    for (auto it = helpers_.rbegin(); it != helpers_.rend(); ++it) {
        QProcess& helper = **it;
        if (helper.state() == QProcess::NotRunning) continue;
        helper.terminate();
        if (!helper.waitForFinished(10000)) {
            helper.kill();
            helper.waitForFinished(10000);
        }
    }
}

// The report is put together anew at each call, so it shows the helpers as they are now, not as
// they were when the step failed.
QString Desktop::failure() const {
    if (failure_.isEmpty()) return {};
    QString report = failure_ + QStringLiteral(" on ") + display_;
    for (const auto& helper : helpers_) {
        report += QStringLiteral("\n%1: ").arg(helper->program());
        if (helper->state() == QProcess::Running)
            report += QStringLiteral("running");
        else
            report += QStringLiteral("ended with %1").arg(helper->exitCode());
    }
    // Looks only at the top level of the folder, where launch() puts the logs. At most 4000 bytes
    // of each are quoted, to keep a test's message readable.
    for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
        if (entry.path().extension() != ".log") continue;
        QFile said(QString::fromStdString(entry.path().string()));
        if (said.open(QIODevice::ReadOnly))
            report += QStringLiteral("\n--- %1\n").arg(said.fileName()) + QString::fromUtf8(said.read(4000));
    }
    return report;
}

// Starts from the test's own variables and replaces or removes those that would lead a program
// back to the real desktop. The result is a copy, so a caller may change it further for one
// program.
QProcessEnvironment Desktop::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_.address());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString((home_.path() / "run").string()));
    // The same folder in which startTrayHost() writes the panel's settings; the two paths have to
    // agree.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home_.path() / "config").string()));
    // Nothing of the machine's own desktop, nor a renderer chosen in the shell that runs this.
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "SESSION_MANAGER",
                             "QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
        environment.remove(QString::fromLatin1(name));
    // GTK's accessibility bridge would start a bus of its own.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    return environment;
}

// Does not wait for the start, so callers watch for the effect instead. The reference stays valid
// as the list grows, because the list holds pointers and only those move.
QProcess& Desktop::launch(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // What each helper says goes to a file of its own, shown when the desktop does not come up.
    const QString said = QString::fromStdString(home_.path().string()) +
                         QStringLiteral("/%1.%2.log").arg(QFileInfo(program).fileName()).arg(helpers_.size());
    // The number is the helper's place in the list and keeps two runs of one program apart. With
    // Xvfb up at the first try as number 0, the next helper writes to "xlogo.1.log".
    process->setStandardOutputFile(said);
    process->setStandardErrorFile(said);
    process->start();
    helpers_.push_back(std::move(process));
    return *helpers_.back();
}

// Gives the tool's standard output, or an empty string if it could not start or took over 20
// seconds. The exit code is not looked at, so "found nothing" and "failed" read the same to
// callers, which simply ask again. The event loop stands still meanwhile, so the test's timers do
// not fire.
QString Desktop::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool Desktop::startDisplay() {
    // A display number that is free and unlikely to be taken by other jobs on the same machine at once;
    // Xvfb writes it to its standard output once it accepts clients. Without -noreset the server starts
    // over whenever its last client leaves, and drops the clients that are connecting just then.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Gives 200 to 899, well above the low numbers that real sessions use.
        const int number = 200 + int(QRandomGenerator::global()->bounded(700));
        // A lock file or socket marks the number as taken; passing over it uses up one of the ten
        // attempts. Another server can still take the number after this check, in which case Xvfb
        // exits and the loop tries a new one.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        // Not started through launch(), which would send standard output to a log file, while the
        // display number has to be read from it here.
        auto xvfb = std::make_unique<QProcess>();
        xvfb->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        xvfb->setStandardErrorFile(QProcess::nullDevice());
        xvfb->start(QStringLiteral("Xvfb"),
                    {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                     QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        // A program that cannot be started at all will not start under another number either, so
        // this gives up without a retry.
        if (!xvfb->waitForStarted(10000)) {
            failure_ = QStringLiteral("Xvfb did not start");
            return false;
        }
        // Ownership moves to the list on the next line; the plain pointer stays usable because the
        // object itself does not move.
        QProcess* process = xvfb.get();
        helpers_.push_back(std::move(xvfb));
        // Also ends when the server has exited, so a number lost to another job costs moments
        // rather than the full time limit.
        const bool ready = waitFor(
            [&] { return process->canReadLine() || process->state() == QProcess::NotRunning; }, startLimitMs);
        // The wait may have ended because the server exited, so the line is checked for again. A
        // failed server stays in the list; the destructor skips those that have ended.
        if (ready && process->canReadLine()) {
            // A printed "437" with its line end becomes ":437", the form DISPLAY needs.
            display_ = QLatin1Char(':') + QString::fromLatin1(process->readLine()).trimmed();
            return true;
        }
    }
    failure_ = QStringLiteral("no free display for Xvfb");
    return false;
}

// The settings file has to be complete before the settings service starts, and the service has to
// be launched before the panel that asks it for them.
bool Desktop::startTrayHost() {
    const QString channels =
        QString::fromStdString((home_.path() / "config/xfce4/xfconf/xfce-perchannel-xml").string());
    QDir().mkpath(channels);
    QFile config(channels + QStringLiteral("/xfce4-panel.xml"));
    if (!config.open(QIODevice::WriteOnly) || config.write(panelConfig) < 0) {
        failure_ = QStringLiteral("cannot write the panel's configuration");
        return false;
    }
    config.close();
    // The panel's settings service, started by us: this bus starts nothing by itself.
    launch(QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"), {}, environment());
    // The constructor has already seen the window manager at work, so the panel need not look for
    // one.
    launch(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")}, environment());
    // A running panel is not yet a usable tray. The watcher's property turns true once a host has
    // registered; until the watcher exists the call returns an error and the polling goes on.
    const bool hosting = waitFor(
        [&] {
            const QDBusMessage reply = session_.call(
                QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.kde.StatusNotifierWatcher"),
                 QStringLiteral("IsStatusNotifierHostRegistered")});
            // Get wraps its result in a variant, hence the two steps of unpacking. An empty reply
            // gives an invalid value, which counts as false.
            return reply.type() == QDBusMessage::ReplyMessage &&
                   reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        },
        startLimitMs);
    if (!hosting) failure_ = QStringLiteral("the tray host did not start");
    return hosting;
}

// Reads the tool's output as raw bytes instead of using run(), whose conversion to text would ruin
// a PNG. A timeout or unreadable data gives a null image of zero size, in which a search for a
// colour finds nothing.
QImage Desktop::screenshot() {
    QProcess import;
    import.setProcessEnvironment(environment());
    import.setStandardErrorFile(QProcess::nullDevice());
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(30000)) {
        import.kill();
        import.waitForFinished();
        return {};
    }
    // One fixed format without transparency, so pixel colours compare alike whatever the PNG held.
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Everything goes to a single xdotool command, carried out from left to right. A Control+click at
// 140,650 becomes "keydown ctrl mousemove 140 650 click 1 keyup ctrl"; the closing keyup matters,
// since the key would otherwise stay down for later clicks.
void Desktop::click(QPoint at, int button, bool control) {
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                          QStringLiteral("click"), QString::number(button)};
    if (control)
        arguments = QStringList{QStringLiteral("keydown"), QStringLiteral("ctrl")} + arguments +
                    QStringList{QStringLiteral("keyup"), QStringLiteral("ctrl")};
    run(QStringLiteral("xdotool"), arguments);
}

// Each name is pressed and released in turn, so "Down", "Return" moves to a menu entry and then
// picks it.
void Desktop::keys(const QStringList& names) {
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + names);
}

// Takes one tool run for the search and two more for each window found, so the answer is gathered
// over a short while and a window can close in between.
std::vector<Window> Desktop::windows(const QString& title) {
    std::vector<Window> found;
    // xdotool treats the name as a pattern that may match anywhere. The anchors and the escaping
    // turn it into an exact title, so "Varnel" does not also find "Varnel settings".
    const QString ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        Window window{id.trimmed(), {}, 0};
        const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                              QStringLiteral("--shell"), window.id});
        int x = 0, y = 0, w = 0, h = 0;
        // The tool prints lines such as "X=40" and "WIDTH=200"; the value is what follows the
        // first equals sign. Other lines are passed over, and a value that is not printed stays 0.
        for (const QString& line : shell.split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("X=")))
                x = value.toInt();
            else if (line.startsWith(QLatin1String("Y=")))
                y = value.toInt();
            else if (line.startsWith(QLatin1String("WIDTH=")))
                w = value.toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                h = value.toInt();
        }
        window.frame = QRect(x, y, w, h);
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QString extents = run(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), window.id, QStringLiteral("_NET_FRAME_EXTENTS")});
        // "= 1, 1, 22, 5" gives four numbers, and the third, 22, is the title bar. A window
        // without the property has no equals sign in the output, so the list is empty and the
        // height keeps its default of 0.
        const QStringList numbers =
            extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (numbers.size() == 4) window.titleBarHeight = numbers.at(2).trimmed().toInt();
        found.push_back(window);
    }
    return found;
}

// Recognises a menu by the window type its toolkit sets, not by its title. Every visible window
// found costs a run of xprop until one matches.
bool Desktop::menuShown() {
    const QString ids =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("")});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_WM_WINDOW_TYPE")})
                .contains(QLatin1String("_NET_WM_WINDOW_TYPE_POPUP_MENU")))
            return true;
    return false;
}

} // namespace varnel::test
