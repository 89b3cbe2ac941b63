/*
 * Settles which copy keeps running from the arguments, the list of other copies and whether the
 * agent started this one.
 */
#include "engine/SingleInstance.h"

#include <algorithm>

#include "engine/LoginItem.h"

namespace varnel::SingleInstance {

bool enforce(Processes& processes, const std::vector<std::string>& arguments) {
    auto given = [&](const char* flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    if (given("--snapshot")) return true;
    const std::vector<CopyId> others = processes.otherCopies();
    if (others.empty()) return true;
    if (!LoginItem::runningUnderAgent(processes) && !given("--takeover")) {
        processes.exit(0);
        return false;
    }
    for (CopyId copy : others)
        processes.terminate(copy);
    // Gives the copies just told to terminate half a second to end before the caller goes on.
    processes.sleep(0.5);
    return true;
}

} // namespace varnel::SingleInstance
