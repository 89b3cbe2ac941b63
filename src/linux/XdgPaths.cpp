#include "linux/XdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace varnel::linux_platform {
namespace {

std::filesystem::path home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::filesystem::path xdg(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return home() / fallback;
}

} // namespace

std::filesystem::path configHome() {
    return xdg("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path stateHome() {
    return xdg("XDG_STATE_HOME", ".local/state");
}

} // namespace varnel::linux_platform
