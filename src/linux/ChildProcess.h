#pragma once

namespace varnel::linux_platform {

// For QProcess::setChildProcessModifier, run in the child before its program: the child is sent SIGTERM when
// we end, even when we are killed, so that nothing we started outlives us.
void endWithParent();

} // namespace varnel::linux_platform
