#pragma once

#include <map>
#include <optional>
#include <stop_token>
#include <vector>

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Estimate.h"
#include "ui/EngineBridge.h"

namespace varnel::ui {

// How often a false lock comes, in working time: "about one a week of working hours".
QString falseLockWords(const LockEstimate& estimate);
// The texts under the range: false locks while the user stays, with how often they could be at worst when
// few or none were seen; how soon it locks once they leave, said of the departures that locked when not all
// did; and the tooltip saying what was replayed (a walk of `walkSeconds`) and why a day may differ. A number
// and its unit are joined by a no-break space.
QString stayLine(const LockEstimate& estimate);
QString leaveLine(const LockEstimate& estimate);
QString estimateDetail(const LockEstimate& estimate, double walkSeconds);
// A text with every number joined to the word after it by a no-break space, so that no line ends between
// them.
QString keepUnits(QString text);

// The learn result's estimate of what a threshold costs: worked out in the background once the walk has
// ended, one threshold at a time, and kept for that walk. An estimate no longer wished for is stopped, so
// that the one wished for starts at once.
class WalkEstimate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the learn window")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString leave READ leave NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
  public:
    explicit WalkEstimate(EngineBridge& bridge, QObject* parent = nullptr);
    // The work under way, if any, is stopped, and waited for: an estimator may use what goes with this.
    ~WalkEstimate() override;

    // The estimate for this finished walk and threshold: at once when this walk has had it worked out, else
    // as soon as it is. Nothing (no walk, no threshold) stops the one under way.
    void follow(const std::optional<LearnSession>& walk, std::optional<int> threshold);
    // Blocks until the wished-for estimate is ready (screenshot mode draws it at once).
    void waitForResult();

    bool shown() const;
    bool pending() const { return wanted_ && !done_.contains(wanted_->second); }
    // False locks while staying, or "Estimating…".
    QString text() const;
    QString leave() const;
    // What the user must know before using the range (`rangeWarning`), if anything.
    QString warning() const;
    QString detail() const;

  signals:
    void changed();

  private:
    using Key = std::pair<double, int>; // a walk, by its start, and a threshold
    void startWanted();
    void stopRunning();
    void take();
    const LockEstimate* result() const;

    EngineBridge& bridge_;
    std::optional<Key> wanted_;
    EstimateRequest request_; // for the wished-for threshold
    std::optional<Key> running_;
    std::stop_source stop_; // the running estimate's
    QFutureWatcher<std::optional<LockEstimate>> watcher_;
    std::vector<QFuture<std::optional<LockEstimate>>> runs_; // those not known to be over, stopped ones too
    // What this walk's thresholds cost, as worked out; none when its walk was too short.
    double walk_ = 0;
    double walkSeconds_ = 0; // the walk's length: from its start to its last reading
    std::map<int, std::optional<LockEstimate>> done_;
};

} // namespace varnel::ui
