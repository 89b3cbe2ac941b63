#include "ui/CompletionSound.h"

#include <canberra.h>

namespace varnel::ui {

CompletionSound::~CompletionSound() {
    if (context_) ca_context_destroy(context_);
}

void CompletionSound::play() {
    if (!context_) {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            return;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Varnel", CA_PROP_APPLICATION_ID,
                                "tolvane.varnel", nullptr);
    }
    // Fails without a sound server or a sound of that name; the walk's end is shown all the same.
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, "complete", CA_PROP_EVENT_DESCRIPTION,
                    "Range learning finished", nullptr);
}

} // namespace varnel::ui
