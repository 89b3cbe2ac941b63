#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Preferences.h"
#include "model/Time.h"
#include "model/Uuid.h"

namespace varnel {

class Central;
class CentralDelegate;

// The ports: everything the engine asks of the world. Each has a Linux adapter and a simulated one.

// Two clocks: the monotonic one for every duration, the wall clock for what users read (log time stamps,
// times of day, the day of the lock count).
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Steady now() const = 0;
    virtual Instant wall() const = 0;
};

// Work on the main loop. Everything the engine does runs there.
class MainQueue {
  public:
    using TaskId = std::uint64_t;
    virtual ~MainQueue() = default;
    // Runs the work once, `seconds` from now.
    virtual TaskId after(double seconds, std::function<void()> work) = 0;
    virtual void cancel(TaskId task) = 0;
    // A repeating timer: first `seconds` from now, then every `seconds`, for as long as the loop runs.
    virtual void every(double seconds, std::function<void()> work) = 0;
};

// Lock, unlock, sleep and wake as the session reports them.
struct SessionEvents {
    std::function<void()> locked, unlocked, willSleep, didWake;
    // The locker that alone showed the screen locked went away (it crashed, or stopped reporting): the
    // screen is no longer locked. `source` names it as a user would read it.
    std::function<void(const std::string& source)> lockLost;
};

// How the system answered one way of asking for the lock.
struct LockAnswer {
    enum class Kind {
        asked,   // the request was taken; only the lock notification says the screen is locked
        refused, // it answered with an error
        missing  // this system has no such way: its service or program is not there
    };
    Kind kind = Kind::asked;
    std::string error; // refused: why, in the system's words
};

class ScreenLock {
  public:
    virtual ~ScreenLock() = default;
    // The ways this system has of asking for the lock, in the order they are tried.
    virtual std::vector<std::string> lockWays() = 0;
    // Asks for the lock one way, without waiting; `answered` runs once, later, on the main loop. A desktop
    // may take the request and lock nothing: the lock notification is the only proof of a lock.
    virtual void lockNow(const std::string& way, std::function<void(LockAnswer)> answered) = 0;
    virtual bool isScreenLocked() = 0;
    virtual void subscribe(SessionEvents events) = 0;
};

class PowerSource {
  public:
    virtual ~PowerSource() = default;
    virtual bool onBattery() = 0;
    // The system-wide power saving switch, regardless of the power source.
    virtual bool systemPowerSaving() = 0;
    // Called on the main loop when the power saving switch changes.
    virtual void subscribe(std::function<void()> changed) = 0;
};

// The computer's primary network connection, by the name its network manager gives it (for Wi-Fi, the
// network's name as a rule).
class NetworkSource {
  public:
    virtual ~NetworkSource() = default;
    // Whether the computer says which network it is on at all (its network manager is there).
    virtual bool available() = 0;
    // The primary connection's name; nothing while on no network, or when it is not known.
    virtual std::optional<std::string> primary() = 0;
    // `changed` runs after every change of either.
    virtual void subscribe(std::function<void()> changed) = 0;
};

// Asks for one line of text in a modal prompt. Nothing when the user cancels.
class TextPrompt {
  public:
    virtual ~TextPrompt() = default;
    virtual std::optional<std::string> ask(const std::string& title, const std::string& initial,
                                           bool allowEmpty) = 0;
};

// What the engine asks of the views.
class UiHooks {
  public:
    virtual ~UiHooks() = default;
    virtual void showWelcomeBack() = 0;
    virtual void announceLearningDone() = 0;
};

// The user's locale: the short time of day ("3:45 PM", "15:45").
class LocaleFormat {
  public:
    virtual ~LocaleFormat() = default;
    virtual std::string shortTime(Instant t) = 0;
};

// A desktop notification: a short message to the user outside the program's own windows.
enum class Urgency { low, normal, critical };

class Notifier {
  public:
    // Why a notification could not be shown (no notification service, or it refused), in the system's words.
    using Undelivered = std::function<void(const std::string& why)>;

    virtual ~Notifier() = default;
    // `undelivered`, when there is one, runs later on the main loop if the notification was not shown.
    virtual void notify(const std::string& title, const std::string& body, Urgency urgency,
                        Undelivered undelivered) = 0;
    void notify(const std::string& title, const std::string& body, Urgency urgency) {
        notify(title, body, urgency, {});
    }
    // The one notification that stands for a passing state: each call shows it in place of the last one
    // still on screen, and `withdraw` takes it away.
    virtual void replace(const std::string& title, const std::string& body, Urgency urgency) = 0;
    virtual void withdraw() = 0;
};

// Where finished activity-log lines go.
class LogSink {
  public:
    virtual ~LogSink() = default;
    // One whole line: time stamp, two spaces, the message and a line feed.
    virtual void append(const std::string& line) = 0;
};

// A failed request to the system: the reason, in the system's words. Nothing means success.
using Failure = std::optional<std::string>;

// How the service manager holds a registration.
enum class AgentStatus { notRegistered, enabled, notFound };

// Start at login: the keep-running agent that the service manager starts at login and again whenever the
// program exits, and the older registration that only opened the program at login.
class LoginAgent {
  public:
    virtual ~LoginAgent() = default;
    virtual AgentStatus agentStatus() = 0;
    virtual Failure registerAgent() = 0;
    virtual Failure unregisterAgent() = 0;
    // Stops the agent's unit for this login, so that the service manager does not start the program again
    // until the next login. The registration stays as it is.
    virtual Failure stopAgent() = 0;
    virtual bool legacyItemEnabled() = 0;
    virtual Failure unregisterLegacyItem() = 0;
};

// Another running copy of the program.
using CopyId = long;

// This process and the other copies of the program.
class Processes {
  public:
    virtual ~Processes() = default;
    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // The running copies of the program of this user, this process left out.
    virtual std::vector<CopyId> otherCopies() = 0;
    // Forces a copy to end.
    virtual void terminate(CopyId copy) = 0;
    // Blocks the main loop; only before the engine exists.
    virtual void sleep(double seconds) = 0;
    // Starts the installed program as a new copy, independent of this one, with the arguments.
    virtual Failure launch(const std::vector<std::string>& arguments) = 0;
    // Ends the process at once.
    virtual void exit(int status) = 0;
    // Ends the process normally once the work under way is done: the main loop stops and everything is
    // taken down in order, with exit status 0.
    virtual void quit() = 0;
    // The build number texts of this program and of the one installed on disk now.
    virtual std::optional<std::string> runningBuild() = 0;
    virtual std::optional<std::string> installedBuild() = 0;
};

// Makes the Bluetooth central; it reports to the delegate on the main loop.
using CentralFactory = std::function<std::unique_ptr<Central>(CentralDelegate&)>;

// The ports handed to the engine. The composition root owns every adapter.
struct Platform {
    Clock& clock;
    MainQueue& queue;
    Preferences& preferences;
    ScreenLock& screen;
    PowerSource& power;
    NetworkSource& network;
    TextPrompt& prompt;
    UiHooks& ui;
    Notifier& notifier;
    LocaleFormat& locale;
    LogSink& log;
    LoginAgent& login;
    Processes& processes;
    CentralFactory makeCentral;
    IdSource newId;
    std::vector<std::string> arguments;
};

} // namespace varnel
