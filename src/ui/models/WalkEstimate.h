#pragma once

#include <map>
#include <optional>

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "learning/Estimate.h"
#include "ui/EngineBridge.h"

namespace varnel::ui {

// How often a false lock comes, in working time: "about one a week of working hours"; "less than one in
// 1,000 hours" when none came.
QString falseLockWords(const LockEstimate& estimate);
// The line under the suggestion, and its tooltip with the figures.
QString estimateLine(const LockEstimate& estimate);
QString estimateDetail(const LockEstimate& estimate);

// The learn result's estimate of what a threshold costs: worked out in the background once the walk has
// ended, one threshold at a time, and kept for that walk.
class WalkEstimate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the learn window")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
  public:
    explicit WalkEstimate(EngineBridge& bridge, QObject* parent = nullptr);
    ~WalkEstimate() override;

    // The estimate for this finished walk and threshold: at once when this walk has had it worked out, else
    // as soon as the one under way is done. Only the latest wish is worked out; nothing drops it.
    void follow(const std::optional<LearnSession>& walk, std::optional<int> threshold);
    // Blocks until the wished-for estimate is ready (screenshot mode draws it at once).
    void waitForResult();

    bool shown() const;
    bool pending() const { return wanted_ && !done_.contains(wanted_->second); }
    QString text() const;
    QString detail() const;

  signals:
    void changed();

  private:
    using Key = std::pair<double, int>; // a walk, by its start, and a threshold
    void startWanted();
    void take();
    const LockEstimate* result() const;

    EngineBridge& bridge_;
    std::optional<Key> wanted_;
    EstimateRequest request_; // for the wished-for threshold
    std::optional<Key> running_;
    QFutureWatcher<std::optional<LockEstimate>> watcher_;
    // What this walk's thresholds cost, as worked out; none when its walk was too short.
    double walk_ = 0;
    std::map<int, std::optional<LockEstimate>> done_;
};

} // namespace varnel::ui
