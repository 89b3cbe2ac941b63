#pragma once

#include <QDBusConnection>
#include <filesystem>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// Start at login through the user's systemd manager: the agent is the user unit
// "tolvane.varnel.agent.service", enabled or not; the older registration is an XDG autostart entry, on
// unless the user turned it off in it (Hidden, X-GNOME-Autostart-enabled).
class SystemdLoginAgent final : public LoginAgent {
  public:
    struct Setup {
        QDBusConnection bus;              // the session bus, where the user's manager answers
        std::filesystem::path executable; // this program
        std::filesystem::path userUnits;  // $XDG_CONFIG_HOME/systemd/user
        std::filesystem::path autostart;  // $XDG_CONFIG_HOME/autostart/varnel.desktop
    };
    explicit SystemdLoginAgent(Setup setup) : setup_(std::move(setup)) {}

    AgentStatus agentStatus() override;
    Failure registerAgent() override;
    Failure unregisterAgent() override;
    Failure stopAgent() override;
    bool legacyItemEnabled() override;
    Failure unregisterLegacyItem() override;

  private:
    Setup setup_;
};

} // namespace varnel::linux_platform
