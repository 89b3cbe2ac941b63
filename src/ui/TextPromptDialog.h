#pragma once

#include "engine/Platform.h"

namespace varnel::ui {

// The engine's one-line prompt as a modal dialog: the title as its message, a field pre-filled with the
// initial text and focused, "OK" (the default) and "Cancel". It runs a nested event loop, so timers and
// D-Bus keep being served while the user answers; the engine's ticks go on.
class TextPromptDialog : public TextPrompt {
  public:
    std::optional<std::string> ask(const std::string& title, const std::string& initial,
                                   bool allowEmpty) override;
};

} // namespace varnel::ui
