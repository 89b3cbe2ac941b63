#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::sim {

// One word of a script line; quoted text may hold spaces and escapes.
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits one line into words. Throws ScriptError on an unterminated quote or a bad escape.
std::vector<Word> splitWords(const std::string& line);

struct ScriptError {
    std::string reason;
};

// Runs a varnel-sim script: the real engine on the simulated platform, in virtual time.
// Output goes to `out`; a script error prints "varnel-sim: line N: REASON" to `err`.
// Returns the process's exit status: 0 at the end of the script, 2 on a script error.
// With `runLimit`, the `run` commands together may advance the clock by at most that many seconds; one
// that would go further is a script error and runs nothing.
int runScript(std::istream& script, std::ostream& out, std::ostream& err,
              std::optional<double> runLimit = std::nullopt);

} // namespace varnel::sim
