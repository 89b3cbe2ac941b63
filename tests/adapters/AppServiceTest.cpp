// The program's own session-bus interface: a copy started later reaches the running one, and nobody is
// reached when no copy runs.
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "linux/AppService.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using namespace linux_platform;

TEST(AppServiceTest, ALaterCopyAsksTheRunningOneToOpenAWindow) {
    struct Case {
        const char* name;
        std::function<bool(QDBusConnection)> ask;
        int panels, settings;
    };
    const Case cases[] = {
        {"panel", askRunningCopyToOpenPanel, 1, 0},
        {"settings", askRunningCopyToOpenSettings, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MockBus bus;
        ASSERT_TRUE(bus.ok());
        EXPECT_FALSE(c.ask(bus.control())) << "no copy runs";

        int panels = 0, settings = 0;
        AppService service(
            bus.bus(), [&] { ++panels; }, [&] { ++settings; });
        ASSERT_TRUE(service.publish());
        // The asking side blocks, as a copy that is about to end does; the service answers from its own loop.
        std::atomic<bool> answered = false;
        std::thread asker([&] { answered = c.ask(bus.control()); });
        const bool opened = waitFor([&] { return panels + settings == 1; });
        asker.join();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(answered);
        EXPECT_EQ(panels, c.panels);
        EXPECT_EQ(settings, c.settings);
    }
}

} // namespace
} // namespace varnel::test
