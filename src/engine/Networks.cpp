#include <algorithm>

#include "engine/Core.h"
#include "model/Text.h"

namespace varnel {

namespace {

// A network must hold this long before it chooses its location: two networks that take turns every few
// seconds, or a link that comes and goes, would otherwise keep choosing, and each choice starts a warm-up.
constexpr double networkHolds = 5.0;

bool follows(const LockMode& location, const std::string& network) {
    return std::find(location.networks.begin(), location.networks.end(), network) != location.networks.end();
}

} // namespace

void Core::followNetwork() {
    const std::optional<std::string> network = platform_.network.primary();
    const bool available = platform_.network.available();
    if (network == network_ && available == networkAvailable_) return;
    const bool changed = network != network_;
    network_ = network;
    networkAvailable_ = available;
    published();
    // Only a change of network chooses: a choice the user made holds until then.
    if (!changed) return;
    const std::uint64_t change = ++networkChange_;
    if (!network_) return;
    later(networkHolds, [this, change] {
        if (change != networkChange_) return;
        for (const LockMode& location : settings_.modes)
            if (follows(location, *network_)) {
                if (location.id != mode().id) choose(location, " for network " + clipped(*network_), true);
                return;
            }
    });
}

bool Core::locationFollowsNetwork() const {
    return network_ && follows(mode(), *network_);
}

void Core::toggleLocationFollowsNetwork() {
    if (!network_) return;
    const std::string network = *network_;
    const LockMode location = mode();
    const bool untie = follows(location, network);
    // A network chooses one location at most: tying it here unties it elsewhere.
    changeSettings([&](Settings& s) {
        for (LockMode& m : s.modes)
            std::erase(m.networks, network);
        if (!untie)
            for (LockMode& m : s.modes)
                if (m.id == location.id) m.networks.push_back(network);
    });
    log("Location " + location.name + (untie ? " no longer follows network " : " follows network ") +
        clipped(network));
}

} // namespace varnel
