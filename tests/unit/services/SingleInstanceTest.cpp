// One running copy: which copy gives way, and build numbers for self-replacement.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/BuildNumber.h"
#include "engine/SingleInstance.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

TEST(SingleInstanceTest, DecisionTable) {
    struct Case {
        const char* name;
        bool otherCopy, agent;
        std::vector<std::string> arguments;
        bool continues;
        std::string printed;
        double blockedFor;
    };
    const Case cases[] = {
        {"only copy", false, false, {}, true, "", 0},
        {"by hand", true, false, {}, false, "> exit 0\n", 0},
        {"by hand with --takeover", true, false, {"--takeover"}, true, "> terminate copy\n", 0.5},
        {"by the agent", true, true, {}, true, "> terminate copy\n", 0.5},
        {"screenshot mode by hand", true, false, {"--snapshot"}, true, "", 0},
        {"screenshot mode by the agent", true, true, {"--snapshot", "--takeover"}, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        sim::SimPlatform sim(out, Instant{1000.0});
        sim.processes.otherCopy = c.otherCopy;
        if (c.agent) sim.processes.variables["VARNEL_AGENT"] = "tolvane.varnel.agent";
        EXPECT_EQ(SingleInstance::enforce(sim.processes, c.arguments), c.continues);
        EXPECT_EQ(out.str(), c.printed);
        EXPECT_DOUBLE_EQ(sim.world.now().seconds, c.blockedFor);
    }
}

TEST(SingleInstanceTest, BuildNumbersAreWholeDecimalNumbers) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"42", 42},
        {"+42", 42},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"1.2", std::nullopt},
        {" 42", std::nullopt},
        {"42 ", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {"4e2", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(buildNumber(text), expected) << '"' << text << '"';
}

TEST(SingleInstanceTest, AppVersionFallsBackToOneZeroZero) {
    EXPECT_EQ(appVersion(std::nullopt), "1.0.0");
    EXPECT_EQ(appVersion("2.3.1"), "2.3.1");
}

} // namespace
} // namespace varnel
