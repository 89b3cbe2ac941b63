#pragma once

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Platform.h"
#include "sim/SimRadio.h"
#include "sim/SimWorld.h"

namespace varnel::sim {

// The user's preferences, in memory.
class MemoryPreferences final : public Preferences {
  public:
    StoredValue lookup(std::string_view domain, std::string_view key) override;
    WriteResult write(std::string_view domain, std::string_view key, std::string_view value) override;
    // "DOMAIN/KEY".
    std::string location(std::string_view domain, std::string_view key) override;
    // From now on the value under the key cannot be read, for this reason (nothing: it can be again).
    // What is stored there stays as it is.
    void failReading(std::string_view domain, std::string_view key, std::optional<std::string> reason);
    // From now on every write fails for this reason and stores nothing (nothing: writes work again).
    void failWriting(std::optional<std::string> reason) { writeFailure_ = std::move(reason); }
    // How many values were stored so far.
    std::size_t stored() const { return stored_; }

  private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, std::string, std::less<>> values_;
    std::map<Key, std::string, std::less<>> failures_;
    std::optional<std::string> writeFailure_;
    std::size_t stored_ = 0;
};

// The session: a lock request, whichever way it is asked, is taken at once and followed 0.5 s later by the
// system's lock notification.
class SimScreen final : public ScreenLock {
  public:
    SimScreen(SimWorld& world, std::ostream& out) : world_(world), out_(out) {}
    std::vector<std::string> lockWays() override;
    void lockNow(const std::string& way, std::function<void(LockAnswer)> answered) override;
    bool isScreenLocked() override { return locked_; }
    void subscribe(SessionEvents events) override { events_ = std::move(events); }

    // From now on lock requests make no lock and fail for this reason (nothing: they work again).
    void failLocks(std::optional<std::string> reason) { lockFailure_ = std::move(reason); }
    // From now on lock requests are taken but make no lock (false: they lock again). A failure set with
    // `failLocks` comes first.
    void leaveUnconfirmed(bool on) { unconfirmed_ = on; }
    // From now on the user unlocks the screen this many seconds after each lock the program makes (nothing:
    // the screen stays locked until a script says otherwise).
    void unlockAfter(std::optional<double> seconds) { unlockAfter_ = seconds; }
    // When the program asked for the lock, one moment for each way it asked.
    const std::vector<Steady>& lockRequests() const { return lockRequests_; }

    // The system's notifications.
    void lockedByUser();
    void unlockedByUser();
    // The locker that showed the screen locked went away, and the screen with it.
    void lost(const std::string& source);
    void sleep();
    void wake();

  private:
    static void fire(const std::function<void()>& handler) {
        if (handler) handler();
    }
    SimWorld& world_;
    std::ostream& out_;
    bool locked_ = false;
    std::optional<std::string> lockFailure_;
    bool unconfirmed_ = false;
    std::optional<double> unlockAfter_;
    std::vector<Steady> lockRequests_;
    SessionEvents events_;
};

class SimPower final : public PowerSource {
  public:
    bool onBattery() override { return battery_; }
    bool systemPowerSaving() override { return saver_; }
    void subscribe(std::function<void()> changed) override { changed_ = std::move(changed); }

    void setBattery(bool battery) { battery_ = battery; }
    void setSaver(bool on);

  private:
    bool battery_ = false;
    bool saver_ = false;
    std::function<void()> changed_;
};

// The network the script puts the computer on; none said, no network manager either.
class SimNetwork final : public NetworkSource {
  public:
    bool available() override { return available_; }
    std::optional<std::string> primary() override { return primary_; }
    void subscribe(std::function<void()> changed) override { changed_ = std::move(changed); }

    // On that network, or on none: the network manager is there from the first time it is told.
    void set(std::optional<std::string> primary);

  private:
    bool available_ = false;
    std::optional<std::string> primary_;
    std::function<void()> changed_;
};

// Answers prompts from the script: each answer is used once; with none queued the prompt is cancelled.
class ScriptedPrompt final : public TextPrompt {
  public:
    std::optional<std::string> ask(const std::string& title, const std::string& initial,
                                   bool allowEmpty) override;
    void queue(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
    void clear() { answers_.clear(); }

  private:
    std::deque<std::optional<std::string>> answers_;
};

class PrintedUi final : public UiHooks {
  public:
    explicit PrintedUi(std::ostream& out) : out_(out) {}
    void showWelcomeBack() override { out_ << "> welcome back\n"; }
    void announceLearningDone() override { out_ << "> learn done\n"; }

  private:
    std::ostream& out_;
};

// Desktop notifications, printed. Without a notification service (`delivering` false) each is printed as
// asked for, and then said not to have been shown.
class PrintedNotifier final : public Notifier {
  public:
    PrintedNotifier(MainQueue& queue, std::ostream& out) : queue_(queue), out_(out) {}
    void notify(const std::string& title, const std::string& body, Urgency urgency,
                Undelivered undelivered) override;
    using Notifier::notify;
    // Printed as any other; what it replaces is left to the reader.
    void replace(const std::string& title, const std::string& body, Urgency urgency) override {
        notify(title, body, urgency);
    }
    void withdraw() override { out_ << "> withdraw\n"; }

    bool delivering = true;

  private:
    MainQueue& queue_;
    std::ostream& out_;
};

// The 24-hour "HH:mm" form, unless given another pattern of formatLocal's (a 12-hour clock's width:
// "HH:mm AM").
class FixedLocale final : public LocaleFormat {
  public:
    std::string shortTime(Instant t) override { return formatLocal(t, pattern); }
    std::string pattern = "HH:mm";
};

class PrintedLog final : public LogSink {
  public:
    explicit PrintedLog(std::ostream& out) : out_(out) {}
    void append(const std::string& line) override { out_ << line; }

  private:
    std::ostream& out_;
};

// The service manager's registrations. With a failure reason set, every change fails with it.
class SimLogin final : public LoginAgent {
  public:
    explicit SimLogin(std::ostream& out) : out_(out) {}
    AgentStatus agentStatus() override {
        return agentRegistered ? AgentStatus::enabled : AgentStatus::notRegistered;
    }
    Failure registerAgent() override { return change(agentRegistered, true); }
    Failure unregisterAgent() override { return change(agentRegistered, false); }
    bool legacyItemEnabled() override { return legacyItem; }
    Failure unregisterLegacyItem() override { return change(legacyItem, false); }
    Failure stopAgent() override;

    bool agentRegistered = false;
    bool legacyItem = false;
    Failure failure;

  private:
    std::ostream& out_;
    Failure change(bool& registration, bool value) {
        if (!failure) registration = value;
        return failure;
    }
};

// This process and the other copies: what the program asks of them is printed.
class SimProcesses final : public Processes {
  public:
    SimProcesses(SimWorld& world, std::ostream& out) : world_(world), out_(out) {}
    std::optional<std::string> environment(const std::string& name) override;
    std::vector<CopyId> otherCopies() override;
    void terminate(CopyId copy) override;
    void sleep(double seconds) override { world_.block(seconds); }
    Failure launch(const std::vector<std::string>& arguments) override;
    void exit(int status) override;
    void quit() override;
    std::optional<std::string> runningBuild() override { return running; }
    std::optional<std::string> installedBuild() override { return installed; }

    std::map<std::string, std::string> variables;
    bool otherCopy = false;
    std::optional<std::string> running, installed;

  private:
    // Prints the line and ends the simulated process.
    void end(const std::string& line);
    SimWorld& world_;
    std::ostream& out_;
};

// The whole simulated platform, ready to hand to an engine.
struct SimPlatform {
    explicit SimPlatform(std::ostream& out, Instant start = Instant{}, unsigned seed = 1);

    // A generator of identifiers that repeats from run to run.
    Uuid nextId();
    Platform platform();

    SimWorld world;
    SimRadio radio;
    MemoryPreferences preferences;
    SimScreen screen;
    SimPower power;
    SimNetwork network;
    ScriptedPrompt prompt;
    PrintedUi ui;
    PrintedNotifier notifier;
    FixedLocale locale;
    PrintedLog log;
    SimLogin login;
    SimProcesses processes;
    std::vector<std::string> arguments;

  private:
    std::uint64_t idCounter_ = 0;
};

} // namespace varnel::sim
