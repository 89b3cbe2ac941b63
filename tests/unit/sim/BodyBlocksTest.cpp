#include <gtest/gtest.h>

#include <vector>

#include "sim/SimRadio.h"

namespace {

using namespace varnel;
using namespace varnel::sim;

const Uuid phone = *Uuid::parse("0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E01");

struct Rig {
    SimWorld world{Instant{0}};
    SimRadio radio{world, 5};
    Rig() {
        PeripheralSetup setup;
        setup.id = phone;
        setup.rssi = -60;
        setup.every = 0;
        radio.declare(setup);
    }
    // The lengths of the blocks and of the gaps between them, stepping in 10 ms.
    void watch(double seconds, std::vector<double>& blocks, std::vector<double>& gaps, double open = -60) {
        bool blocked = false;
        double since = 0;
        for (double t = 0; t < seconds; t += 0.01) {
            world.runFor(0.01);
            const double signal = *radio.signalOf(phone);
            EXPECT_TRUE(signal == open || signal == open - 15) << signal;
            if ((signal < open) != blocked) {
                (blocked ? blocks : gaps).push_back(t - since);
                blocked = !blocked;
                since = t;
            }
        }
    }
};

TEST(BodyBlocks, DropTheSignalForDrawnLengthsAtDrawnGaps) {
    Rig rig;
    rig.radio.setBlocks(phone, BodyBlocks{15, 2, 6, 60, 180});
    std::vector<double> blocks, gaps;
    rig.watch(6 * 3600, blocks, gaps);
    ASSERT_GT(blocks.size(), 100u);
    double total = 0;
    for (double b : blocks) {
        EXPECT_GE(b, 2 - 0.011);
        EXPECT_LE(b, 6 + 0.011);
    }
    for (double g : gaps) {
        EXPECT_GE(g, 60 - 0.011);
        EXPECT_LE(g, 180 + 0.011);
        total += g;
    }
    // Uniform between the bounds: the mean wait sits near the middle.
    EXPECT_NEAR(total / double(gaps.size()), 120, 10);
}

TEST(BodyBlocks, StopWhenTurnedOffAndLeaveAWalkOnItsPath) {
    Rig rig;
    rig.radio.setBlocks(phone, BodyBlocks{15, 5, 5, 1, 1});
    rig.world.runFor(2); // one second into the first block
    EXPECT_EQ(*rig.radio.signalOf(phone), -75);
    // A walk starts from where the device is, not from the blocked signal.
    rig.radio.walk(phone, -80, 2);
    rig.world.runFor(1);
    EXPECT_EQ(*rig.radio.signalOf(phone), -70 - 15);
    rig.radio.setBlocks(phone, std::nullopt);
    EXPECT_EQ(*rig.radio.signalOf(phone), -70);
    rig.world.runFor(1); // the walk's end
    std::vector<double> blocks, gaps;
    rig.watch(60, blocks, gaps, -80);
    EXPECT_TRUE(blocks.empty());
}

} // namespace
