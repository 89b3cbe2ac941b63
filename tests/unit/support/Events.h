// The log messages a test looks at, without the signal summary the tick writes every 30 seconds.
#pragma once

#include <string>
#include <vector>

#include "support/EngineRig.h"

namespace varnel::test {

// The messages printed since the previous look (see Rig::fresh), summaries left out.
inline std::vector<std::string> events(Rig& rig) {
    std::vector<std::string> messages = rig.fresh();
    std::erase_if(messages, [](const std::string& m) { return m.starts_with("RSSI "); });
    return messages;
}

// The stored settings document.
inline std::string stored(Rig& rig) {
    return rig.sim.preferences.read("tolvane.varnel", "settings.v1").value_or("");
}

inline bool storedHas(Rig& rig, const std::string& text) {
    return stored(rig).find(text) != std::string::npos;
}

} // namespace varnel::test
