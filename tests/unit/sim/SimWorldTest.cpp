// The order in which the virtual queue runs its work: repeating work (a device's adverts), work after a
// delay, and the repeating timer, at the same moment and when the loop was held up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimWorld.h"

namespace {

using namespace varnel;
using namespace varnel::sim;

using Trace = std::vector<std::string>;

struct Rig {
    SimWorld world{Instant{0}};
    Trace trace;

    void note(const char* what) {
        char line[32];
        std::snprintf(line, sizeof line, "%.2f %s", world.now().seconds, what);
        trace.emplace_back(line);
    }
    // Work that runs `times` times, every `every` seconds from `first`.
    void repeat(double first, double every, int times, const char* what, std::function<void()> also = {}) {
        const auto step = SimWorld::toMicros(every);
        world.repeat(SimWorld::toMicros(first),
                     [this, what, also, times, step,
                      next = SimWorld::toMicros(first)]() mutable -> std::optional<SimWorld::Micros> {
                         note(what);
                         if (also) also();
                         if (--times == 0) return std::nullopt;
                         return next += step;
                     });
    }
};

TEST(SimWorldTest, AtOneMomentWorkRunsInTheOrderQueuedAndTheTimerLast) {
    Rig rig;
    rig.world.every(1, [&] { rig.note("tick"); });
    rig.repeat(1, 0.5, 3, "advert", [&] { rig.world.after(0, [&] { rig.note("answer"); }); });
    rig.world.after(1, [&] { rig.note("work"); });
    rig.world.runFor(3);
    EXPECT_EQ(rig.trace, (Trace{"1.00 advert", "1.00 work", "1.00 answer", "1.00 tick", "1.50 advert",
                                "1.50 answer", "2.00 advert", "2.00 answer", "2.00 tick", "3.00 tick"}));
}

TEST(SimWorldTest, HeldUpWorkRunsLateAndRepeatsKeepTheirSchedule) {
    Rig rig;
    rig.world.every(1, [&] { rig.note("tick"); });
    rig.repeat(0.5, 0.5, 4, "advert");
    rig.world.block(1.2);
    rig.world.runFor(0.5);
    // The advert due at 0.5 and the one due at 1.0 both run late, the tick (due at 1.0) between them: a
    // late advert is queued again behind work already due.
    EXPECT_EQ(rig.trace, (Trace{"1.20 advert", "1.20 tick", "1.20 advert", "1.50 advert"}));
}

TEST(SimWorldTest, FinishedRepeatsGiveWayToNewOnes) {
    Rig rig;
    rig.repeat(0.1, 0.1, 2, "a");
    rig.world.runFor(1);
    rig.repeat(1.1, 0.1, 2, "b");
    rig.repeat(1.15, 0.1, 1, "c");
    rig.world.runFor(1);
    EXPECT_EQ(rig.trace, (Trace{"0.10 a", "0.20 a", "1.10 b", "1.15 c", "1.20 b"}));
}

} // namespace
