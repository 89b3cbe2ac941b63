#include "engine/Core.h"

namespace varnel {

// Adding, removing, renaming and pausing devices come with the panel's device controls; until then the
// watched devices are the ones in the stored settings.
void Core::add(const Discovered&) {}
void Core::remove(const TrackedDevice&) {}
void Core::rename(const TrackedDevice&) {}
void Core::togglePause(const TrackedDevice&) {}

} // namespace varnel
