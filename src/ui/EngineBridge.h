#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include "engine/Core.h"
#include "engine/Estimate.h"

namespace varnel::ui {

// The engine as the views see it. The engine publishes many times per tick (every reading, every command);
// the views need one redraw per event-loop turn at most, so `changed` is coalesced. Needs the thread's event
// loop (a QCoreApplication).
class EngineBridge : public QObject {
    Q_OBJECT
  public:
    // Works out what a threshold costs from a walk's readings; called off the main thread, on its own
    // copies. None: the learn result says nothing of it.
    using Estimator = std::function<std::optional<LockEstimate>(const EstimateRequest&)>;

    explicit EngineBridge(Core& core, Estimator estimator = nullptr, QObject* parent = nullptr);
    ~EngineBridge() override;

    Core& core() const { return core_; }
    const Estimator& estimator() const { return estimator_; }

  signals:
    // The engine's published state changed since the last emission.
    void changed();

  private:
    void flush();

    Core& core_;
    Estimator estimator_;
    bool pending_ = false;
    // The engine keeps its observers for its whole life; this tells it when we are gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnel::ui
