#pragma once

#include <memory>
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

// The learn result's estimate of what the suggested threshold costs: worked out in the background once the
// walk has ended, and kept for that walk and threshold.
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

    // The estimate for this finished walk and threshold, started unless it is the one shown or under way;
    // nothing drops it.
    void follow(const std::optional<LearnSession>& walk, std::optional<int> threshold);
    // Blocks until the estimate under way is ready (screenshot mode draws it at once).
    void waitForResult();

    bool shown() const { return pending() || result_.has_value(); }
    bool pending() const { return watcher_ && !watcher_->isFinished(); }
    QString text() const;
    QString detail() const;

  signals:
    void changed();

  private:
    void take();

    EngineBridge& bridge_;
    // The walk (by its start) and threshold of the estimate shown or under way.
    std::optional<std::pair<double, int>> key_;
    std::unique_ptr<QFutureWatcher<std::optional<LockEstimate>>> watcher_;
    std::optional<LockEstimate> result_;
};

} // namespace varnel::ui
