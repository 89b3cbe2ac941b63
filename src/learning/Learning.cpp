#include "engine/Core.h"

namespace varnel {

// The learning walk comes with its window; until then no session is ever started.
void Core::startLearning() {}
void Core::recordLearning(Instant) {}
void Core::finishLearning() {}
void Core::cancelLearning() {}
void Core::applyLearned(int) {}
void Core::rearmAfterLearning() {}

} // namespace varnel
