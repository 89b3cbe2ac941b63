#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Platform.h"

namespace varnel::app {

// The running copies as one-copy enforcement sees them, with a last word before this copy gives way:
// `beforeExit` runs just before the process ends, and says whether it reached the running copy; when it
// did not, the process ends with status 1.
class GivingWay final : public Processes {
  public:
    GivingWay(Processes& processes, std::function<bool()> beforeExit)
        : processes_(processes), beforeExit_(std::move(beforeExit)) {}

    std::optional<std::string> environment(const std::string& name) override {
        return processes_.environment(name);
    }
    std::vector<CopyId> otherCopies() override { return processes_.otherCopies(); }
    void terminate(CopyId copy) override { processes_.terminate(copy); }
    void sleep(double seconds) override { processes_.sleep(seconds); }
    Failure launch(const std::vector<std::string>& arguments) override {
        return processes_.launch(arguments);
    }
    void exit(int status) override {
        if (beforeExit_ && !std::exchange(beforeExit_, nullptr)()) status = 1;
        processes_.exit(status);
    }
    void quit() override { processes_.quit(); }
    std::optional<std::string> runningBuild() override { return processes_.runningBuild(); }
    std::optional<std::string> installedBuild() override { return processes_.installedBuild(); }

  private:
    Processes& processes_;
    std::function<bool()> beforeExit_;
};

} // namespace varnel::app
