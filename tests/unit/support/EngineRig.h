// An engine on the simulated platform for unit tests: watched devices and one location stored as settings
// before it starts, readings fed just before ticks, and the printed log read back.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "sim/SimPlatform.h"

namespace varnel::test {

constexpr double kStart = 1767603600.0; // 2026-01-05 09:00:00 UTC

// Watched devices get the identifiers ...6E01, ...6E02, ... in settings order.
inline Uuid deviceId(int n) {
    std::string text = "0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E";
    text += char('0' + n / 10);
    text += char('0' + n % 10);
    return *Uuid::parse(text);
}

struct Watched {
    std::string name;
    bool paused = false;
    std::string more; // further members of the device record, e.g. R"("customName":"Desk")"
    std::string kind = "phone";
};

struct Config {
    std::vector<Watched> devices;
    int threshold = -70;
    int delay = 10;
    std::string location = "Office";
    bool enabled = true;
    std::string lockDay = "2026-01-05";
    int lockCount = 0;
    std::string more; // further members of the settings record
};

inline std::string settingsJson(const Config& s) {
    std::string json = std::string(R"({"enabled":)") + (s.enabled ? "true" : "false") + R"(,"devices":[)";
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        const Watched& d = s.devices[i];
        if (i) json += ',';
        json += R"({"id":")" + deviceId(int(i) + 1).text() + R"(","name":")" + d.name + R"(","kind":")" +
                d.kind + R"(","paused":)" + (d.paused ? "true" : "false");
        if (!d.more.empty()) json += "," + d.more;
        json += '}';
    }
    json += R"(],"modes":[{"id":"11111111-2222-4333-8444-555555555501","name":")" + s.location +
            R"(","threshold":)" + std::to_string(s.threshold) + R"(,"delay":)" + std::to_string(s.delay) +
            R"(,"builtIn":true}],"selectedMode":"11111111-2222-4333-8444-555555555501","lockDay":")" +
            s.lockDay + R"(","lockCount":)" + std::to_string(s.lockCount) + R"(,"locationsVersion":2)";
    if (!s.more.empty()) json += "," + s.more;
    return json + "}";
}

// An engine on the simulated platform, with its settings stored before it starts.
class Rig {
  public:
    explicit Rig(const Config& setup, double start = kStart) : start_(start), sim(out, Instant{start}) {
        sim.preferences.write("tolvane.varnel", "settings.v1", settingsJson(setup));
    }

    void start() { core = std::make_unique<Core>(sim.platform()); }
    // With a screen lock of the test's own in place of the simulated one.
    void start(ScreenLock& screen) {
        Platform p = sim.platform();
        core = std::make_unique<Core>(Platform{p.clock, p.queue, p.preferences, screen, p.power, p.network,
                                               p.prompt, p.ui, p.notifier, p.locale, p.log, p.login,
                                               p.processes, p.makeCentral, p.newId, p.arguments});
    }
    void run(double seconds) { sim.world.runFor(seconds); }
    Steady now() const { return sim.world.now(); }
    // The monotonic clock's moment `seconds` after the start.
    Steady at(double seconds) const { return Steady{seconds}; }
    // The wall clock's moment `seconds` after the start, while nobody has set it.
    Instant wallAt(double seconds) const { return Instant{start_ + seconds}; }
    double elapsed() const { return now().seconds; }

    const TrackedDevice& device(int n) const { return core->settings().devices.at(std::size_t(n - 1)); }
    const Live& live(int n) const { return core->live().at(deviceId(n)); }
    DeviceStatus status(int n) const { return core->status(device(n)); }
    void record(int n, int dbm, bool ad = true) { core->record(deviceId(n), dbm, ad); }

    // Feeds device n the n-th value (none: silent) once a second for `seconds`, just before each tick. The
    // first value goes in more often than all readings still in the window, so the smoothed value follows
    // it at the very next tick.
    void hold(const std::vector<std::optional<int>>& dbm, int seconds) {
        for (int s = 0; s < seconds; ++s) {
            for (std::size_t i = 0; i < dbm.size(); ++i) {
                if (!dbm[i]) continue;
                std::size_t copies = 1;
                if (s == 0)
                    for (const Sample& sample : live(int(i) + 1).samples)
                        copies += now() - sample.at < core->smoothWindow() + 1 ? 1 : 0;
                for (std::size_t k = 0; k < copies; ++k)
                    record(int(i) + 1, *dbm[i]);
            }
            run(1);
        }
    }

    // Every output line so far, as printed.
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    // The messages printed since the previous call, time stamps removed.
    std::vector<std::string> fresh() {
        std::vector<std::string> messages;
        auto all = lines();
        for (std::size_t i = seen_; i < all.size(); ++i)
            messages.push_back(message(all[i]));
        seen_ = all.size();
        return messages;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines())
            if (message(line) == text) ++n;
        return n;
    }
    bool saw(const std::string& text) const { return count(text) > 0; }
    // A log line as printed `seconds` after the start.
    std::string stamped(double seconds, const std::string& text) const {
        return formatLocal(wallAt(seconds), "yyyy-MM-dd HH:mm:ss") + "  " + text;
    }
    bool sawAt(double seconds, const std::string& text) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), stamped(seconds, text)) != all.end();
    }

  private:
    static std::string message(const std::string& line) {
        return line.starts_with("> ") || line.size() < 21 ? line : line.substr(21);
    }
    double start_;
    std::size_t seen_ = 0;

  public:
    std::ostringstream out;
    sim::SimPlatform sim;
    std::unique_ptr<Core> core;
};

} // namespace varnel::test
