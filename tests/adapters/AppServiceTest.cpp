// The program's own session-bus interface: a copy started later reaches the running one, and nobody is
// reached when no copy runs.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "services/linux/AppService.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using namespace linux_platform;

TEST(AppServiceTest, ALaterCopyAsksTheRunningOneToOpenItsPanel) {
    MockBus bus;
    ASSERT_TRUE(bus.ok());
    EXPECT_FALSE(askRunningCopyToOpenPanel(bus.control())) << "no copy runs";

    int opened = 0;
    AppService service(bus.bus(), [&] { ++opened; });
    ASSERT_TRUE(service.publish());
    // The asking side blocks, as a copy that is about to end does; the service answers from its own loop.
    std::atomic<bool> answered = false;
    std::thread asker([&] { answered = askRunningCopyToOpenPanel(bus.control()); });
    const bool open = waitFor([&] { return opened == 1; });
    asker.join();
    EXPECT_TRUE(open);
    EXPECT_TRUE(answered);
}

} // namespace
} // namespace varnel::test
