#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/EngineBridge.h"

namespace varnel::ui {

// A view's model that follows the engine only while active (its view is shown): a hidden view costs
// nothing, and on becoming active it catches up at once with all that changed meanwhile.
class ShownModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  public:
    bool active() const { return active_; }
    void setActive(bool active);

  signals:
    void activeChanged();

  protected:
    ShownModel(EngineBridge& bridge, bool active, QObject* parent);

    // On each engine change while active, and on becoming active.
    virtual void catchUp() = 0;
    // On becoming inactive.
    virtual void hidden() {}

    // Another source of changes, passed on the same way.
    template <typename Sender, typename Signal> void follow(const Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] {
            if (active_) catchUp();
        });
    }

  private:
    bool active_;
};

} // namespace varnel::ui
