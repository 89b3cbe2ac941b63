// A varnel-sim script: every line through the word splitter, then the whole script run on the real
// engine in virtual time. Each input is held to a bounded amount of work: its runs to two virtual
// minutes in all, and at most a few devices (each may advertise a thousand times a second).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/Script.h"

namespace {

constexpr double runLimit = 120;
constexpr int peripheralLimit = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    int peripherals = 0;
    for (std::string line; std::getline(lines, line);) {
        try {
            const auto words = varnel::sim::splitWords(line);
            if (!words.empty() && words[0].text == "peripheral") ++peripherals;
        } catch (const varnel::sim::ScriptError&) {
        }
    }
    if (peripherals > peripheralLimit) return -1; // not kept in the corpus
    std::istringstream script(text);
    std::ostringstream out, err;
    const int status = varnel::sim::runScript(script, out, err, runLimit);
    // A failing script says why, on its own line; a passing one says nothing there.
    if ((status == 0) != err.str().empty() || (status != 0 && status != 2)) std::abort();
    return 0;
}
