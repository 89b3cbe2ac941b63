// The stored settings as the program reads them back: the input is our own document, optionally followed
// by a NUL byte and the earlier product's document (the import). Each is decoded on its own and must
// survive a save and a reload; then, when either decodes, an engine starts on the simulated platform with
// both stored, which runs the import and the migrations of older records, and runs a few seconds with its
// watched devices near, judging them against the stored locations. (When neither decodes the engine would
// start on its defaults whatever the bytes: that start is the same for every such input, so it is skipped.)
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/Core.h"
#include "model/RecordsJson.h"
#include "model/SettingsStore.h"
#include "sim/SimPlatform.h"

namespace {

using namespace varnel;

void check(bool condition) {
    if (!condition) std::abort();
}

// What is saved must read back as the same record. Dates go through a sum with the reference offset, so
// they come back within rounding. Says whether the document decoded.
bool roundTrip(std::string_view document) {
    auto decoded = decodeSettings(document);
    if (!decoded) return false;
    auto again = decodeSettings(encodeSettings(*decoded));
    check(again.has_value());
    check(again->pausedUntil.has_value() == decoded->pausedUntil.has_value());
    if (decoded->pausedUntil) {
        const double a = decoded->pausedUntil->unix, b = again->pausedUntil->unix;
        check(a == b || std::abs(a - b) <= 1e-9 * std::max(std::abs(a), 1.0));
        again->pausedUntil = decoded->pausedUntil;
    }
    check(*again == *decoded);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view own = input.substr(0, split);
    const std::string_view earlier =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const bool ownDecodes = roundTrip(own);
    const bool earlierDecodes = roundTrip(earlier);
    // Neither decoding, the engine starts on the defaults whatever the bytes were: nothing new to see there.
    if (!ownDecodes && !earlierDecodes) return 0;

    std::ostringstream out;
    sim::SimPlatform sim(out, Instant{1767603600.0});
    if (!own.empty()) sim.preferences.write(appDomain, Settings::key, own);
    if (!earlier.empty()) sim.preferences.write(pellowDomain, Settings::key, earlier);
    {
        Core core(sim.platform());
        const Settings& settings = core.settings();
        check(!settings.modes.empty());
        // Watched devices close by, then gone: the engine judges them against the stored location.
        int n = 0;
        for (const auto& device : settings.devices) {
            if (++n > Core::deviceLimit) break;
            sim::PeripheralSetup setup;
            setup.id = device.id;
            setup.rssi = -50;
            sim.radio.declare(setup);
        }
        sim.world.runFor(8);
        for (const auto& device : settings.devices)
            sim.radio.setInRange(device.id, false);
        sim.world.runFor(8);
        check(!core.settings().modes.empty());
    }
    // Whatever the engine stored must open again at the next start.
    if (auto stored = sim.preferences.read(appDomain, Settings::key); stored && stored != std::string(own))
        check(decodeSettings(*stored).has_value());
    return 0;
}
