#pragma once

#include <functional>

namespace varnel::app {

// Qt ends the process at once, without unwinding, when the Wayland compositor goes away (its last word is a
// warning, then _exit(1)). That warning is the one moment left: `lastWords` runs then, once, to save what
// waits and say why in the log. The exit status stays 1, so that the login agent brings the program back
// when the session goes on with a new compositor. Until `forgetDisplayLoss`, the Qt messages pass through
// here on their way to the handler before.
void onDisplayLoss(std::function<void()> lastWords);
void forgetDisplayLoss();

} // namespace varnel::app
