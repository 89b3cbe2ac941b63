// A desktop for the tray tests on a virtual X display: a window manager, another window to click into,
// and, when asked for, a tray host (xfce4-panel with only its tray, 30 pixels high along the top).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include "support/MockBus.h"
#include "support/TempDir.h"

namespace varnel::test {

// One visible top-level window.
struct Window {
    QString id;
    QRect frame;            // its contents, in screen coordinates
    int titleBarHeight = 0; // of the window manager's decoration; 0 for a frameless window
};

class Desktop {
  public:
    static constexpr int panelHeight = 30;

    explicit Desktop(bool trayHost);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Why the desktop did not come up, with what its helpers said; empty when it came up.
    QString failure() const;
    MockBus& session() { return session_; }
    // The display, the session bus and a private runtime folder, over the test's own environment.
    QProcessEnvironment environment() const;
    QSize screenSize() const { return {1024, 768}; }

    QImage screenshot();
    // A click with a mouse button (1 left, 3 right), with Control held when asked.
    void click(QPoint at, int button = 1, bool control = false);
    // Keys by their X names ("Down", "Return").
    void keys(const QStringList& names);
    // A point inside the other window.
    QPoint elsewhere() const { return {140, 650}; }

    // The visible windows of that exact title.
    std::vector<Window> windows(const QString& title);
    // A pop-up menu is on screen.
    bool menuShown();

  private:
    // Starts a helper that ends with the test even when the test dies.
    QProcess& launch(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment);
    QString run(const QString& program, const QStringList& arguments);
    bool startDisplay();
    bool startTrayHost();

    TempDir home_;
    MockBus session_;
    QString display_;
    QString failure_;
    std::vector<std::unique_ptr<QProcess>> helpers_;
};

} // namespace varnel::test
