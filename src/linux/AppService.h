#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>

namespace varnel::linux_platform {

// The program's own interface on the session bus, through which a copy started while another runs asks
// that one to show its panel or its settings. Only the same user reaches a session bus, so callers are not
// checked further.
inline constexpr const char* appServiceName = "tolvane.varnel";
inline constexpr const char* appObjectPath = "/tolvane/varnel";

class AppService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "tolvane.varnel.App")
  public:
    AppService(QDBusConnection bus, std::function<void()> openPanel, std::function<void()> openSettings);
    ~AppService() override;

    // Offers the object and takes the name, queued behind a copy that is still giving it up. False when the
    // bus refused either.
    bool publish();

  public slots:
    // Each answers at once; the window opens right after.
    Q_SCRIPTABLE void OpenPanel();
    Q_SCRIPTABLE void OpenSettings();

  private:
    void later(const std::function<void()>& action);

    QDBusConnection bus_;
    std::function<void()> openPanel_, openSettings_;
    bool published_ = false;
};

// Asks the copy that holds the name to open its panel, waiting a short while for its answer. False when no
// copy answered.
bool askRunningCopyToOpenPanel(QDBusConnection bus);
// The same for the settings window.
bool askRunningCopyToOpenSettings(QDBusConnection bus);

} // namespace varnel::linux_platform
