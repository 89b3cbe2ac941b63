#include "sim/Script.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <istream>
#include <ostream>

#include "engine/Core.h"
#include "model/SettingsStore.h"
#include "services/SingleInstance.h"
#include "sim/LockEstimate.h"
#include "sim/SimPlatform.h"

namespace varnel::sim {
namespace {

// Local wall time to a moment; the process's TZ decides the zone.
std::optional<Instant> localMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
    return Instant{double(t)};
}

[[noreturn]] void fail(std::string reason) { throw ScriptError{std::move(reason)}; }

double number(const Word& w, const char* what) {
    double value = 0;
    auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), value);
    if (w.text.empty() || ec != std::errc() || end != w.text.data() + w.text.size() || !std::isfinite(value))
        fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

double nonNegative(const Word& w, const char* what) {
    double value = number(w, what);
    if (value < 0) fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

// A span of virtual time: the clock counts whole microseconds in 64 bits, and a span past that range
// would come out as a time long gone, so the work it delays would run at once (a body block with such
// gaps, again and again at the same instant). Ten years is far more than any script runs, and such spans
// added up stay well inside the clock.
double span(const Word& w, const char* what) {
    constexpr double longest = 10 * 365 * 86400.0;
    double value = nonNegative(w, what);
    if (value > longest) fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

long integer(const Word& w, const char* what) {
    long value = 0;
    auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), value);
    if (w.text.empty() || ec != std::errc() || end != w.text.data() + w.text.size())
        fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

int bounded(const Word& w, const char* what, int lowest, int highest) {
    long value = integer(w, what);
    if (value < lowest || value > highest) fail(std::string("bad ") + what + " '" + w.text + "'");
    return int(value);
}

Uuid uuid(const Word& w) {
    if (auto u = Uuid::parse(w.text)) return *u;
    fail("bad UUID '" + w.text + "'");
}

bool onOff(const Word& w) {
    if (w.text == "on") return true;
    if (w.text == "off") return false;
    fail("expected on or off, got '" + w.text + "'");
}

class Runner {
public:
    Runner(std::ostream& out, std::optional<double> runLimit)
        : out_(out), sim_(out, *localMoment(2026, 1, 5, 9, 0, 0)), runLeft_(runLimit) {}

    // Returns false when the simulated process has ended.
    void line(const std::string& text);
    bool ended() const { return sim_.world.halted(); }

private:
    void beforeStart(const std::string& command);
    void afterStart(const std::string& command);
    void expect(std::size_t count) {
        if (words_.size() != count) fail("'" + words_[0].text + "' takes " + std::to_string(count - 1) + " argument(s)");
    }
    Uuid known(const Word& w) {
        Uuid id = uuid(w);
        if (!sim_.radio.declared(id)) fail("unknown peripheral " + w.text);
        return id;
    }
    void start();
    void declare();
    void blocks();
    void defaults(const std::string& text);
    void show();
    bool userCommand(const std::string& command);
    void lowPower();
    void learn();
    // The learn result's estimate for the finished walk and a range, as the learn window works it out.
    std::optional<LockEstimate> estimateFor(const LearnSession& walk, int threshold) const;
    const TrackedDevice& watched(const Word& w);
    const LockMode& location(const Word& w);
    template <typename Command> void answering(std::optional<std::string> typed, Command command);
    void advance(double seconds);

    std::ostream& out_;
    SimPlatform sim_;
    std::unique_ptr<Core> core_;
    std::vector<Word> words_;
    // How many more seconds `run` may advance the clock; nothing: no limit.
    std::optional<double> runLeft_;
};

void Runner::line(const std::string& text) {
    // The value of `defaults` is raw bytes, so that line is not split into words.
    std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text.compare(first, 9, "defaults ") == 0) return defaults(text.substr(first));
    words_ = splitWords(text);
    if (words_.empty()) return;
    if (words_[0].quoted) fail("a command cannot be quoted");
    const std::string& command = words_[0].text;
    static const char* const early[] = {"at",          "seed",        "agent",           "args",      "start",
                                         "other-copy",  "login-agent", "legacy-login-item", "login-fails"};
    for (const char* name : early)
        if (command == name) {
            if (core_) fail("'" + command + "' must come before start");
            return beforeStart(command);
        }
    afterStart(command);
}

void Runner::beforeStart(const std::string& command) {
    if (command == "at") {
        expect(3);
        int y, mo, d, h, mi, s;
        char extra;
        std::string both = words_[1].text + " " + words_[2].text;
        if (std::sscanf(both.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &extra) != 6 ||
            mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
            fail("bad moment '" + both + "'");
        auto moment = localMoment(y, mo, d, h, mi, s);
        if (!moment) fail("bad moment '" + both + "'");
        sim_.world.setStart(*moment);
    } else if (command == "seed") {
        expect(2);
        long n = integer(words_[1], "seed");
        if (n < 0) fail("bad seed '" + words_[1].text + "'");
        sim_.radio.seed(unsigned(n));
    } else if (command == "agent") {
        expect(1);
        sim_.processes.variables[std::string(LoginItem::agentVariable)] = std::string(LoginItem::label);
    } else if (command == "other-copy") {
        expect(1);
        sim_.processes.otherCopy = true;
    } else if (command == "login-agent") {
        expect(2);
        if (words_[1].text != "enabled" && words_[1].text != "none")
            fail("expected enabled or none, got '" + words_[1].text + "'");
        sim_.login.agentRegistered = words_[1].text == "enabled";
    } else if (command == "legacy-login-item") {
        expect(1);
        sim_.login.legacyItem = true;
    } else if (command == "login-fails") {
        expect(2);
        sim_.login.failure = words_[1].text;
    } else if (command == "args") {
        sim_.arguments.clear();
        for (std::size_t i = 1; i < words_.size(); ++i) sim_.arguments.push_back(words_[i].text);
    } else if (command == "start") {
        expect(1);
        start();
    }
}

// The program's entry: one copy only, then the engine.
void Runner::start() {
    if (!SingleInstance::enforce(sim_.processes, sim_.arguments)) return;
    core_ = std::make_unique<Core>(sim_.platform());
}

void Runner::defaults(const std::string& text) {
    if (core_) fail("'defaults' must come before start");
    // DOMAIN and KEY are words; VALUE is the rest of the line, byte for byte.
    std::size_t at = 0;
    auto nextWord = [&]() {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t begin = at;
        while (at < text.size() && text[at] != ' ') ++at;
        return text.substr(begin, at - begin);
    };
    nextWord();
    std::string domain = nextWord(), key = nextWord();
    if (at < text.size()) ++at;
    std::string value = text.substr(at);
    if (domain.empty() || key.empty() || value.empty()) fail("'defaults' takes DOMAIN KEY VALUE");
    sim_.preferences.write(domain, key, value);
}

void Runner::declare() {
    if (words_.size() < 2) fail("'peripheral' needs a UUID");
    PeripheralSetup setup;
    setup.id = uuid(words_[1]);
    for (std::size_t i = 2; i < words_.size(); ++i) {
        const std::string& option = words_[i].text;
        if (option == "apple") {
            setup.apple = true;
            continue;
        }
        if (i + 1 >= words_.size()) fail("'" + option + "' needs a value");
        const Word& value = words_[++i];
        if (option == "name") setup.name = value.text;
        else if (option == "rssi") setup.rssi = number(value, "rssi");
        else if (option == "every") {
            setup.every = span(value, "interval");
            // Advertisements fall on the clock's whole microseconds: a gap that rounds to none would keep
            // the clock from ever moving on. Radios advertise every 20 ms at the most.
            if (setup.every > 0 && setup.every < 0.001) fail("bad interval '" + value.text + "'");
        }
        else if (option == "noise") setup.noise = nonNegative(value, "noise");
        else if (option == "model") setup.model = value.text;
        else if (option == "connect-delay") setup.connectDelay = span(value, "delay");
        else fail("unknown peripheral option '" + option + "'");
    }
    sim_.radio.declare(setup);
}

// blocks UUID DB SHORTEST LONGEST MIN-GAP MAX-GAP, or blocks UUID off.
void Runner::blocks() {
    if (words_.size() == 3 && words_[2].text == "off") return sim_.radio.setBlocks(known(words_[1]), std::nullopt);
    expect(7);
    const Uuid id = known(words_[1]);
    BodyBlocks b;
    b.db = nonNegative(words_[2], "drop");
    b.shortest = span(words_[3], "duration");
    b.longest = span(words_[4], "duration");
    b.minGap = span(words_[5], "gap");
    b.maxGap = span(words_[6], "gap");
    if (b.longest < b.shortest) fail("the longest block is shorter than the shortest");
    if (b.minGap <= 0 || b.maxGap < b.minGap) fail("the gaps must be above 0 and in order");
    sim_.radio.setBlocks(id, b);
}

void Runner::afterStart(const std::string& command) {
    // Commands that set up the world may come at any time.
    if (command == "peripheral") return declare();
    if (command == "rssi") {
        expect(3);
        return sim_.radio.setSignal(known(words_[1]), number(words_[2], "rssi"));
    }
    if (command == "walk") {
        expect(4);
        return sim_.radio.walk(known(words_[1]), number(words_[2], "rssi"), span(words_[3], "duration"));
    }
    if (command == "noise") {
        expect(3);
        return sim_.radio.setNoise(known(words_[1]), nonNegative(words_[2], "noise"));
    }
    if (command == "blocks") return blocks();
    if (command == "unlock-after") {
        expect(2);
        if (words_[1].text == "off") return sim_.screen.unlockAfter(std::nullopt);
        return sim_.screen.unlockAfter(span(words_[1], "duration"));
    }
    if (command == "name") {
        expect(3);
        return sim_.radio.setName(known(words_[1]), words_[2].text);
    }
    if (command == "range") {
        expect(3);
        Uuid id = known(words_[1]);
        if (words_[2].text != "in" && words_[2].text != "out") fail("expected in or out, got '" + words_[2].text + "'");
        return sim_.radio.setInRange(id, words_[2].text == "in");
    }
    if (command == "bluetooth") {
        expect(2);
        return sim_.radio.setPowered(onOff(words_[1]));
    }
    if (command == "build") {
        expect(3);
        if (words_[1].text == "installed") return void(sim_.processes.installed = words_[2].text);
        if (words_[1].text != "running") fail("expected running or installed, got '" + words_[1].text + "'");
        if (core_) fail("'build running' must come before start");
        return void(sim_.processes.running = words_[2].text);
    }
    if (command == "power") {
        if (words_.size() == 3 && words_[1].text == "saver") return sim_.power.setSaver(onOff(words_[2]));
        expect(2);
        if (words_[1].text == "battery") return sim_.power.setBattery(true);
        if (words_[1].text == "mains") return sim_.power.setBattery(false);
        fail("expected battery, mains or saver, got '" + words_[1].text + "'");
    }
    if (command == "clock") {
        expect(2);
        // The wall clock set by a user or a time server; the monotonic clock goes on as it was.
        const Word& step = words_[1];
        if (step.quoted || step.text.size() < 2 || (step.text[0] != '+' && step.text[0] != '-'))
            fail("expected +SECONDS or -SECONDS, got '" + step.text + "'");
        const double seconds = span(Word{step.text.substr(1)}, "clock step");
        return sim_.world.setWall(step.text[0] == '-' ? -seconds : seconds);
    }
    if (command == "notifications") {
        expect(2);
        sim_.notifier.delivering = onOff(words_[1]);
        return;
    }
    if (command == "network") {
        expect(2);
        if (words_[1].quoted) return sim_.network.set(words_[1].text);
        if (words_[1].text == "none") return sim_.network.set(std::nullopt);
        fail("expected a quoted network name or none, got '" + words_[1].text + "'");
    }
    if (command == "lock-fails") {
        expect(2);
        if (words_[1].quoted) return sim_.screen.failLocks(words_[1].text);
        if (words_[1].text == "off") return sim_.screen.failLocks(std::nullopt);
        fail("expected a quoted reason or off, got '" + words_[1].text + "'");
    }
    if (command == "lock-unconfirmed") {
        if (words_.size() == 1) return sim_.screen.leaveUnconfirmed(true);
        expect(2);
        if (words_[1].text != "off" || words_[1].quoted) fail("expected off, got '" + words_[1].text + "'");
        return sim_.screen.leaveUnconfirmed(false);
    }
    if (command == "saves") {
        if (words_.size() == 2 && words_[1].text == "ok" && !words_[1].quoted)
            return sim_.preferences.failWriting(std::nullopt);
        expect(3);
        if (words_[1].text != "fail" || words_[1].quoted) fail("expected fail or ok, got '" + words_[1].text + "'");
        if (!words_[2].quoted) fail("expected a quoted reason, got '" + words_[2].text + "'");
        return sim_.preferences.failWriting(words_[2].text);
    }
    if (command == "reads") {
        if (words_.size() == 3 && words_[2].text == "ok" && !words_[2].quoted)
            return sim_.radio.failReads(known(words_[1]), std::nullopt);
        expect(4);
        const Uuid id = known(words_[1]);
        if (words_[2].text != "fail" || words_[2].quoted)
            fail("expected fail or ok, got '" + words_[2].text + "'");
        if (!words_[3].quoted) fail("expected a quoted reason, got '" + words_[3].text + "'");
        return sim_.radio.failReads(id, words_[3].text);
    }

    static const char* const engineCommands[] = {
        "run",   "screen",         "sleep",           "wake",         "discovery",      "show",
        "add",   "remove",         "toggle-pause",    "rename",       "select",         "set-threshold",
        "set-delay", "add-location", "rename-location", "delete-location", "enable",    "pause",
        "lock-on-bluetooth-off", "warn-before-lock", "low-power", "learn", "open-at-login", "quit", "use-here"};
    bool isEngineCommand = false;
    for (const char* name : engineCommands) isEngineCommand = isEngineCommand || command == name;
    if (!isEngineCommand) fail("unknown command '" + command + "'");
    if (!core_) fail("'" + command + "' needs start first");
    if (userCommand(command)) return;

    if (command == "run") {
        expect(2);
        advance(span(words_[1], "duration"));
    } else if (command == "screen") {
        if (words_.size() > 1 && words_[1].text == "lost") {
            expect(3);
            return sim_.screen.lost(words_[2].text);
        }
        expect(2);
        if (words_[1].text == "lock") sim_.screen.lockedByUser();
        else if (words_[1].text == "unlock") sim_.screen.unlockedByUser();
        else fail("expected lock, unlock or lost, got '" + words_[1].text + "'");
    } else if (command == "sleep") {
        expect(1);
        sim_.screen.sleep();
    } else if (command == "wake") {
        expect(1);
        sim_.screen.wake();
    } else if (command == "discovery") {
        expect(2);
        core_->setWantsDiscovery(onOff(words_[1]));
    } else if (command == "show") {
        expect(2);
        show();
    }
}

void Runner::advance(double seconds) {
    if (runLeft_) {
        if (seconds > *runLeft_) fail("'run' goes past the limit on virtual time");
        *runLeft_ -= seconds;
    }
    sim_.world.runFor(seconds);
}

// The prompt's answer: a quoted text (before trimming), or the word cancel.
std::optional<std::string> answer(const Word& w) {
    if (w.quoted) return w.text;
    if (w.text == "cancel") return std::nullopt;
    fail("expected a quoted answer or cancel, got '" + w.text + "'");
}

const TrackedDevice& Runner::watched(const Word& w) {
    const Uuid id = uuid(w);
    for (const auto& device : core_->settings().devices)
        if (device.id == id) return device;
    fail("not a watched device " + w.text);
}

const LockMode& Runner::location(const Word& w) {
    for (const auto& m : core_->settings().modes)
        if (m.name == w.text) return m;
    fail("no location named '" + w.text + "'");
}

// Runs the engine command with the prompt answering as given; an answer the command did not ask for is
// dropped, so it never reaches a later prompt.
template <typename Command> void Runner::answering(std::optional<std::string> typed, Command command) {
    sim_.prompt.queue(std::move(typed));
    command();
    sim_.prompt.clear();
}

// The commands a user gives through the panel and the windows. False when `command` is not one of them.
bool Runner::userCommand(const std::string& command) {
    Core& core = *core_;
    if (command == "add") {
        expect(2);
        const Uuid id = uuid(words_[1]);
        auto it = core.discovered().find(id);
        if (it == core.discovered().end()) fail("no discovered device " + words_[1].text);
        core.add(it->second);
    } else if (command == "remove") {
        expect(2);
        core.remove(watched(words_[1]));
    } else if (command == "toggle-pause") {
        expect(2);
        core.togglePause(watched(words_[1]));
    } else if (command == "rename") {
        expect(3);
        const TrackedDevice device = watched(words_[1]);
        answering(answer(words_[2]), [&] { core.rename(device); });
    } else if (command == "select") {
        expect(2);
        core.select(location(words_[1]));
    } else if (command == "set-threshold") {
        expect(2);
        core.updateMode(bounded(words_[1], "threshold", -200, 200), std::nullopt);
    } else if (command == "set-delay") {
        expect(2);
        core.updateMode(std::nullopt, bounded(words_[1], "delay", 0, 86400));
    } else if (command == "add-location") {
        expect(2);
        answering(answer(words_[1]), [&] { core.addLocation(); });
    } else if (command == "rename-location") {
        expect(3);
        const LockMode target = location(words_[1]);
        answering(answer(words_[2]), [&] { core.renameLocation(target); });
    } else if (command == "delete-location") {
        expect(2);
        core.deleteLocation(location(words_[1]));
    } else if (command == "enable") {
        expect(2);
        core.setEnabled(onOff(words_[1]));
    } else if (command == "pause") {
        expect(2);
        core.pause(nonNegative(words_[1], "duration"));
    } else if (command == "lock-on-bluetooth-off") {
        expect(2);
        core.setLockOnBluetoothOff(onOff(words_[1]));
    } else if (command == "warn-before-lock") {
        expect(2);
        core.setWarnBeforeLock(onOff(words_[1]));
    } else if (command == "low-power") {
        lowPower();
    } else if (command == "learn") {
        learn();
    } else if (command == "open-at-login") {
        expect(2);
        core.setOpenAtLogin(onOff(words_[1]));
    } else if (command == "quit") {
        expect(1);
        core.quit();
    } else if (command == "use-here") {
        expect(1);
        if (!core.network()) fail("'use-here' needs a network");
        core.toggleLocationFollowsNetwork();
    } else {
        return false;
    }
    return true;
}

void Runner::lowPower() {
    if (words_.size() < 2) fail("'low-power' takes toggle, mode or every");
    const std::string& what = words_[1].text;
    if (what == "toggle") {
        expect(2);
        core_->toggleLowPower();
    } else if (what == "mode") {
        expect(3);
        const std::string& raw = words_[2].text;
        if (raw == "off") core_->setLowPowerMode(LowPowerMode::off);
        else if (raw == "on") core_->setLowPowerMode(LowPowerMode::on);
        else if (raw == "auto") core_->setLowPowerMode(LowPowerMode::automatic);
        else fail("expected off, on or auto, got '" + raw + "'");
    } else if (what == "every") {
        expect(3);
        core_->setLowPowerEvery(bounded(words_[2], "interval", 1, 3600));
    } else {
        fail("expected toggle, mode or every, got '" + what + "'");
    }
}

void Runner::learn() {
    if (words_.size() < 2) fail("'learn' takes start, finish, cancel or apply");
    const std::string& what = words_[1].text;
    if (what == "apply") {
        expect(3);
        if (words_[2].text != "suggested") return core_->applyLearned(bounded(words_[2], "threshold", -200, 200));
        // What the learn window's button applies: the session's suggestion for the active devices.
        const auto& session = core_->learn();
        auto suggested = session ? session->suggestion(core_->activeDevices()) : std::nullopt;
        if (!suggested) fail("no suggestion to apply");
        return core_->applyLearned(*suggested);
    }
    if (what == "estimate") {
        expect(3);
        const auto& session = core_->learn();
        if (!session || !session->finished) fail("'learn estimate' needs a finished walk");
        std::optional<int> threshold;
        if (words_[2].text == "suggested" && !words_[2].quoted) {
            threshold = session->suggestion(core_->activeDevices());
            if (!threshold) fail("no suggestion to estimate");
        } else {
            threshold = bounded(words_[2], "threshold", -200, 200);
        }
        const auto estimate = estimateFor(*session, *threshold);
        if (!estimate) {
            out_ << "= estimate none\n";
            return;
        }
        out_ << std::fixed << std::setprecision(2) << "= estimate " << estimate->threshold << ' '
             << estimate->perThousandHours << ' ' << estimate->low << ' ' << estimate->high << ' '
             << std::setprecision(1) << estimate->medianSeconds << ' ' << estimate->maxSeconds << ' '
             << estimate->hours << ' ' << estimate->missed << ' ' << estimate->departures << '\n'
             << std::defaultfloat;
        return;
    }
    expect(2);
    if (what == "start") core_->startLearning();
    else if (what == "finish") core_->finishLearning();
    else if (what == "cancel") core_->cancelLearning();
    else fail("expected start, finish, cancel or apply, got '" + what + "'");
}

std::optional<LockEstimate> Runner::estimateFor(const LearnSession& walk, int threshold) const {
    return estimateLocks(walkRequest(walk, core_->activeDevices(), threshold, core_->learnLocation().delay));
}

void Runner::show() {
    const std::string& what = words_[1].text;
    if (what == "status") {
        out_ << "= shield " << shieldWord(core_->shield()) << "\n";
        out_ << "= line " << core_->statusLine() << "\n";
        for (const auto& device : core_->settings().devices)
            out_ << "= device " << device.label() << ": " << core_->status(device).label() << "\n";
    } else if (what == "settings") {
        out_ << "= settings " << sim_.preferences.read(appDomain, Settings::key).value_or("") << "\n";
    } else if (what == "candidates") {
        for (const auto& c : core_->nearbyCandidates())
            out_ << "= candidate " << c.name << " " << c.rssi << " " << rawValue(c.kind) << "\n";
    } else if (what == "login") {
        out_ << "= agent " << (sim_.login.agentRegistered ? "enabled" : "none") << "\n";
        out_ << "= legacy " << (sim_.login.legacyItem ? "on" : "off") << "\n";
        out_ << "= open-at-login " << (core_->openAtLogin() ? "on" : "off") << "\n";
        if (const auto& failure = core_->openAtLoginFailure())
            out_ << "= open-at-login failed: " << *failure << "\n";
    } else if (what == "learn") {
        // What the learn window shows of the walk: its suggestion and, for it, the result's warning.
        const auto& session = core_->learn();
        if (!session || !session->finished) {
            out_ << "= learn " << (session ? "recording" : "none") << "\n";
            return;
        }
        const auto suggested = session->suggestion(core_->activeDevices());
        out_ << "= suggestion " << (suggested ? std::to_string(*suggested) : "none") << "\n";
        if (!suggested) return;
        const auto estimate = estimateFor(*session, *suggested);
        if (const auto warning = estimate ? rangeWarning(*estimate) : std::nullopt)
            out_ << "= warning " << *warning << "\n";
    } else if (what == "scanning") {
        bool scanning = core_->central() && core_->central()->isScanning();
        out_ << "= scanning " << (scanning ? "on" : "off") << "\n";
    } else {
        fail("unknown show '" + what + "'");
    }
}

} // namespace

std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Word w{"", true};
            ++i;
            for (;;) {
                if (i >= line.size()) fail("unterminated quote");
                char q = line[i++];
                if (q == '"') break;
                if (q != '\\') {
                    w.text.push_back(q);
                    continue;
                }
                if (i >= line.size()) fail("unterminated quote");
                char e = line[i++];
                switch (e) {
                case 'n': w.text.push_back('\n'); break;
                case 't': w.text.push_back('\t'); break;
                case '0': w.text.push_back('\0'); break;
                case '"': w.text.push_back('"'); break;
                case '\\': w.text.push_back('\\'); break;
                case 'x': {
                    int hi = i < line.size() ? hexDigitValue(line[i]) : -1;
                    int lo = i + 1 < line.size() ? hexDigitValue(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) fail("bad \\x escape");
                    w.text.push_back(char(hi * 16 + lo));
                    i += 2;
                    break;
                }
                default: fail(std::string("bad escape \\") + e);
                }
            }
            words.push_back(std::move(w));
        } else {
            Word w;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                if (line[i] == '"') fail("quote inside a word");
                w.text.push_back(line[i++]);
            }
            words.push_back(std::move(w));
        }
    }
    return words;
}

int runScript(std::istream& script, std::ostream& out, std::ostream& err, std::optional<double> runLimit) {
    Runner runner(out, runLimit);
    std::string text;
    long number = 0;
    while (!runner.ended() && std::getline(script, text)) {
        ++number;
        try {
            runner.line(text);
        } catch (const ScriptError& e) {
            out.flush();
            err << "varnel-sim: line " << number << ": " << e.reason << "\n";
            return 2;
        }
    }
    out.flush();
    return 0;
}

} // namespace varnel::sim
