#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "engine/Platform.h"
#include "linux/CopyRegistry.h"

namespace varnel::linux_platform {

// This process and the other running copies of the program on Linux.
class LinuxProcesses final : public Processes {
  public:
    struct Setup {
        std::filesystem::path registry;         // $XDG_RUNTIME_DIR/varnel/copies
        std::filesystem::path fallbackRegistry; // where every copy notes itself when `registry` is refused
        std::filesystem::path executable;       // the program file, as installed
        std::filesystem::path buildFile;        // holds the build number of the installed program
        std::optional<std::string> runningBuild;
        std::function<void(std::string_view)> log; // one activity-log line
        std::function<void()> quit;                // stops the main loop, so the program ends normally
    };
    explicit LinuxProcesses(Setup setup);

    // Where a program at `executable` keeps its installed build number: <prefix>/share/varnel/build.
    static std::filesystem::path buildFileBeside(const std::filesystem::path& executable);

    // Records this process as a running copy (not done in screenshot mode).
    void announce();

    std::optional<std::string> environment(const std::string& name) override;
    std::vector<CopyId> otherCopies() override;
    void terminate(CopyId copy) override;
    void sleep(double seconds) override;
    Failure launch(const std::vector<std::string>& arguments) override;
    void exit(int status) override;
    void quit() override;
    std::optional<std::string> runningBuild() override { return setup_.runningBuild; }
    // Asked every few seconds: the file is read again only when its identity, size or times changed.
    std::optional<std::string> installedBuild() override;

  private:
    // What identifies one version of a file without reading it.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{}, changed{};
        bool operator==(const FileStamp& other) const;
    };

    // The registry, its folder chosen at first use (so after the log can be written to).
    CopyRegistry& registry();
    std::filesystem::path registryFolder() const;
    bool killConfirmed(pid_t pid);

    Setup setup_;
    std::optional<CopyRegistry> registry_;
    // The build file as last read, and what it held.
    std::optional<FileStamp> buildStamp_;
    std::optional<std::string> installed_;
};

// Starts a program with the arguments in a new session that does not belong to this process: it is not
// its child. With `ownUnitAfter` the user's service manager starts it that many seconds later in a unit
// of its own, so it does not end with the unit this process belongs to.
Failure launchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::optional<double> ownUnitAfter);

} // namespace varnel::linux_platform
