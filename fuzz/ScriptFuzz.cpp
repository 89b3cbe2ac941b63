// A varnel-sim script: every line through the word splitter, then the whole script run on the real
// engine in virtual time. Runs are held to a few virtual minutes in all, so every input ends.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/Script.h"

namespace {

constexpr double runLimit = 300;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        try {
            varnel::sim::splitWords(line);
        } catch (const varnel::sim::ScriptError&) {
        }
    }
    std::istringstream script(text);
    std::ostringstream out, err;
    const int status = varnel::sim::runScript(script, out, err, runLimit);
    // A failing script says why, on its own line; a passing one says nothing there.
    if ((status == 0) != err.str().empty() || (status != 0 && status != 2)) std::abort();
    return 0;
}
