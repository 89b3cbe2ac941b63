// The keep-running agent's unit file as the program writes it.

#include <gtest/gtest.h>

#include "linux/AgentUnit.h"

namespace varnel::linux_platform {
namespace {

TEST(AgentUnitTest, RunsTheProgramAgainWheneverItEnds) {
    const std::string unit = agentUnitText("/opt/varnel/bin/varnel");
    for (const char* line : {"ExecStart=\"/opt/varnel/bin/varnel\"\n", "Restart=always\n",
                             "Environment=VARNEL_AGENT=tolvane.varnel.agent\n",
                             "WantedBy=graphical-session.target\n", "RestartPreventExitStatus=SIGKILL\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
}

TEST(AgentUnitTest, ProgramPathIsOneWordWhateverItHolds) {
    // Spaces, quotes, backslashes, specifiers and variables must reach systemd as the path itself.
    const std::string unit = agentUnitText("/home/a b/\"x\"\\%h$HOME/varnel");
    EXPECT_NE(unit.find("ExecStart=\"/home/a b/\\\"x\\\"\\\\%%h$$HOME/varnel\"\n"), std::string::npos)
        << unit;
}

TEST(AgentUnitTest, PlacesBesideTheProgram) {
    EXPECT_EQ(installedAgentUnit("/usr/local/bin/varnel"),
              "/usr/local/share/systemd/user/tolvane.varnel.agent.service");
    EXPECT_EQ(autostartEntry("/home/u/.config"), "/home/u/.config/autostart/varnel.desktop");
}

} // namespace
} // namespace varnel::linux_platform
