/*
 * Sets the kernel's parent-death signal for the calling process through prctl.
 */
#include "linux/ChildProcess.h"

#include <csignal>
#include <sys/prctl.h>

namespace varnel::linux_platform {

void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

} // namespace varnel::linux_platform
