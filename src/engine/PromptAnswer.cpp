/*
 * Keeps the span from the first to the last character that is neither space nor tab.
 */
#include "engine/PromptAnswer.h"

namespace varnel {

std::optional<std::string> promptAnswer(std::string_view typed, bool allowEmpty) {
    const std::size_t begin = typed.find_first_not_of(" \t");
    std::string trimmed;
    // With one such character found, the search from the end must succeed too.
    if (begin != std::string_view::npos)
        trimmed = typed.substr(begin, typed.find_last_not_of(" \t") - begin + 1);
    if (trimmed.empty() && !allowEmpty) return std::nullopt;
    return trimmed;
}

} // namespace varnel
