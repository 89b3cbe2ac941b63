#pragma once

#include <functional>

#include <QObject>

#include "ui/EngineBridge.h"

namespace varnel::ui {

// Lets a view's model follow the engine only while its view is shown: a hidden view costs nothing, and on
// showing it catches up at once with all that changed meanwhile.
class WhileShown final : public QObject {
  public:
    // `catchUp` runs on each engine change while shown, and on showing; `hidden`, when given, on hiding.
    WhileShown(EngineBridge& bridge, bool shown, std::function<void()> catchUp,
               std::function<void()> hidden = {});

    bool shown() const { return shown_; }
    // Tells whether it changed.
    bool setShown(bool shown);

    // Another source of changes, passed on the same way.
    template <typename Sender, typename Signal> void follow(const Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] {
            if (shown_) catchUp_();
        });
    }

  private:
    bool shown_;
    std::function<void()> catchUp_, hidden_;
};

} // namespace varnel::ui
