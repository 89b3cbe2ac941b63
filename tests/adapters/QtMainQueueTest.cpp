// The main queue on Qt's event loop.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linux/QtMainQueue.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

TEST(QtMainQueueTest, DelayedWorkRunsOnceUnlessCancelledAndTheTimerRepeats) {
    linux_platform::QtMainQueue queue;
    std::vector<std::string> ran;
    queue.after(0.05, [&] { ran.push_back("later"); });
    auto cancelled = queue.after(0.01, [&] { ran.push_back("cancelled"); });
    // The event loop has not run since the work was queued, so it is still pending here.
    queue.cancel(cancelled);
    int ticks = 0;
    queue.every(0.02, [&] { ++ticks; });
    // Work queued from work runs too.
    queue.after(0, [&] { queue.after(0, [&] { ran.push_back("nested"); }); });

    ASSERT_TRUE(waitFor([&] { return ticks >= 3 && ran.size() >= 2; }));
    // Keeps the loop running past the condition, so that cancelled or repeated work would still
    // show up in the list.
    holdFor(100);
    // Sorted because the order of the two entries is not what is tested.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"later", "nested"}));
}

} // namespace
} // namespace varnel::test
