#pragma once

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "engine/Platform.h"
#include "sim/SimRadio.h"
#include "sim/SimWorld.h"

namespace varnel::sim {

// The user's preferences, in memory.
class MemoryPreferences final : public Preferences {
public:
    std::optional<std::string> read(std::string_view domain, std::string_view key) override;
    bool write(std::string_view domain, std::string_view key, std::string_view value) override;

private:
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> values_;
};

// The session: a lock request is followed 0.5 s later by the system's lock notification.
class SimScreen final : public ScreenLock {
public:
    SimScreen(SimWorld& world, std::ostream& out) : world_(world), out_(out) {}
    void lockNow() override;
    bool isScreenLocked() override { return locked_; }
    void subscribe(SessionEvents events) override { events_ = std::move(events); }

    // The system's notifications.
    void lockedByUser();
    void unlockedByUser();
    void sleep();
    void wake();

private:
    static void fire(const std::function<void()>& handler) {
        if (handler) handler();
    }
    SimWorld& world_;
    std::ostream& out_;
    bool locked_ = false;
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

// Answers prompts from the script: each answer is used once; with none queued the prompt is cancelled.
class ScriptedPrompt final : public TextPrompt {
public:
    std::optional<std::string> ask(const std::string& title, const std::string& initial, bool allowEmpty) override;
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

// The 24-hour "HH:mm" form.
class FixedLocale final : public LocaleFormat {
public:
    std::string shortTime(Instant t) override { return formatLocal(t, "HH:mm"); }
};

class PrintedLog final : public LogSink {
public:
    explicit PrintedLog(std::ostream& out) : out_(out) {}
    void append(const std::string& line) override { out_ << line; }

private:
    std::ostream& out_;
};

class SimLogin final : public LoginAgent {
public:
    bool runningUnderAgent() override { return underAgent; }
    bool agentEnabled() override { return enabled; }
    bool underAgent = false;
    bool enabled = false;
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
    ScriptedPrompt prompt;
    PrintedUi ui;
    FixedLocale locale;
    PrintedLog log;
    SimLogin login;
    std::vector<std::string> arguments;

private:
    std::uint64_t idCounter_ = 0;
};

} // namespace varnel::sim
