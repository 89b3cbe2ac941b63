// Engine costs: one tick with three devices holding 16 s of readings at 10 per second, one reading
// filed, and a whole simulated day through varnel-sim's script runner.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/Core.h"
#include "sim/Script.h"
#include "sim/SimPlatform.h"

namespace varnel {
struct CoreProbe {
    static void tick(Core& core) { core.tick(); }
};
} // namespace varnel

namespace {

using namespace varnel;

const char* const threeDevices =
    R"({"enabled":true,"devices":[)"
    R"({"id":"0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E01","name":"Work iPhone","kind":"phone","paused":false},)"
    R"({"id":"0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E02","name":"Apple Watch","kind":"watch","paused":false},)"
    R"({"id":"0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E03","name":"AirPods","kind":"airpods","paused":false}],)"
    R"("modes":[{"id":"11111111-2222-4333-8444-555555555501","name":"Office","threshold":-75,"delay":10,)"
    R"("builtIn":true}],"selectedMode":"11111111-2222-4333-8444-555555555501","lockDay":"","lockCount":0,)"
    R"("locationsVersion":2})";

// The engine on the simulated platform with three watched devices and no radio traffic of its own.
struct Bench {
    std::ostringstream out;
    sim::SimPlatform sim{out, Instant{1767603600.0}};
    std::unique_ptr<Core> core;
    std::vector<Uuid> ids;

    Bench() {
        sim.preferences.write("tolvane.varnel", "settings.v1", threeDevices);
        core = std::make_unique<Core>(sim.platform());
        for (const auto& d : core->settings().devices)
            ids.push_back(d.id);
    }
    // 16 s of readings at 10 per second for every device.
    void fill() {
        for (int step = 0; step < 160; ++step) {
            for (const auto& id : ids)
                core->record(id, -60 - step % 7, true);
            sim.world.runFor(0.1);
        }
    }
};

void BM_Tick(benchmark::State& state) {
    Bench b;
    b.fill();
    for (auto _ : state)
        CoreProbe::tick(*b.core);
    state.counters["samples"] = double(b.core->live().begin()->second.samples.size());
}
BENCHMARK(BM_Tick);

void BM_Record(benchmark::State& state) {
    Bench b;
    b.fill();
    int n = 0;
    for (auto _ : state) {
        b.core->record(b.ids[std::size_t(n % 3)], -60 - n % 9, true);
        if (++n % 160 == 0) {
            // Let a tick age the readings out so the lists stay at their steady size.
            state.PauseTiming();
            b.sim.world.runFor(1.0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Record);

void BM_SimulatedDay(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream script(VARNEL_BENCH_DIR "/day.sim");
        std::ostringstream out, err;
        int status = sim::runScript(script, out, err);
        if (status != 0) state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_SimulatedDay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
