#include "ui/models/WalkEstimate.h"

#include <cmath>
#include <utility>

#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace varnel::ui {
namespace {

// Working time: eight hours a day, five days a week, 170 hours a month, 2,000 a year.
struct Span {
    double hours;
    const char* one;  // "a day of working hours"
    const char* many; // "every %1 working days"
};
constexpr Span spans[] = {
    {1, "an hour", "every %1 hours"},
    {8, "a day of working hours", "every %1 working days"},
    {40, "a week of working hours", "every %1 weeks of working hours"},
    {170, "a month of working hours", "every %1 months of working hours"},
};

QString whole(double value) {
    return QLocale(QLocale::English).toString(std::llround(value));
}

// The simulated hours, in tens from a hundred up: "1,000", not "1,001".
QString hoursText(double hours) {
    return whole(hours >= 100 ? 10 * std::round(hours / 10) : hours);
}

} // namespace

QString falseLockWords(const LockEstimate& estimate) {
    if (estimate.falseLocks == 0) return QStringLiteral("less than one in %1 hours").arg(hoursText(estimate.hours));
    const double every = 1000.0 / estimate.perThousandHours; // hours between false locks
    if (every >= 2000) return QStringLiteral("less than one a year of working hours");
    if (every < 1) return QStringLiteral("about %1 an hour").arg(whole(1 / every));
    const Span* span = &spans[0];
    for (const Span& s : spans)
        if (every >= s.hours) span = &s;
    const long long count = std::llround(every / span->hours);
    if (count <= 1) return QStringLiteral("about one ") + QLatin1String(span->one);
    return QStringLiteral("about one ") + QString::fromLatin1(span->many).arg(count);
}

QString estimateLine(const LockEstimate& estimate) {
    QString line = QStringLiteral("False locks while you stay: %1.").arg(falseLockWords(estimate));
    const int locked = estimate.departures - estimate.missed;
    if (locked > 0)
        line += QStringLiteral(" Locks %1 s after you leave, at most %2 s.")
                    .arg(whole(estimate.medianSeconds), whole(estimate.maxSeconds));
    if (estimate.missed > 0)
        line += QStringLiteral(" Did not lock in %1 of %2 departures.").arg(estimate.missed).arg(estimate.departures);
    return line;
}

QString estimateDetail(const LockEstimate& estimate) {
    const QLocale english(QLocale::English);
    const long long minutes = std::llround(estimate.before / 60);
    // The minutes at the desk before the walk, when the walk had them.
    const QString desk =
        minutes == 1 ? QStringLiteral("the minute") : QStringLiteral("the %1 minutes").arg(minutes);
    const QString source =
        minutes == 0 ? QStringLiteral("your walk's own signal")
                     : QStringLiteral("your own signal in the walk and %1 at your desk before it").arg(desk);
    const QString span = minutes == 0 ? QStringLiteral("A three-minute walk")
                                      : QStringLiteral("%1 minutes of signal").arg(minutes + 3);
    return QStringLiteral(
               "%1 false locks per 1,000 hours (95 %: %2 to %3), from %4 simulated hours at %6 dBm "
               "of %5, and %7 departures. %8 may miss what a whole day brings, such as people passing "
               "between you and your computer.")
        .arg(english.toString(estimate.perThousandHours, 'f', 1), english.toString(estimate.low, 'f', 1),
             english.toString(estimate.high, 'f', 1), hoursText(estimate.hours), source)
        .arg(estimate.threshold)
        .arg(estimate.departures)
        .arg(span);
}

WalkEstimate::WalkEstimate(EngineBridge& bridge, QObject* parent) : QObject(parent), bridge_(bridge) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &WalkEstimate::take);
}

// The work under way, if any, finishes unheard.
WalkEstimate::~WalkEstimate() = default;

void WalkEstimate::follow(const std::optional<LearnSession>& walk, std::optional<int> threshold) {
    if (!bridge_.estimator() || !walk || !walk->finished || !threshold) {
        if (!wanted_) return;
        wanted_.reset();
        emit changed();
        return;
    }
    const Key key{walk->start.seconds, *threshold};
    if (wanted_ == key) return;
    wanted_ = key;
    if (walk_ != key.first) {
        walk_ = key.first;
        done_.clear();
    }
    const Core& core = bridge_.core();
    request_ = walkRequest(*walk, core.activeDevices(), *threshold, core.learnLocation().delay);
    startWanted();
    emit changed();
}

void WalkEstimate::startWanted() {
    if (running_ || !pending()) return;
    running_ = wanted_;
    watcher_.setFuture(QtConcurrent::run(
        [estimator = bridge_.estimator(), request = request_] { return estimator(request); }));
}

void WalkEstimate::waitForResult() {
    while (running_) {
        watcher_.waitForFinished();
        take();
    }
}

void WalkEstimate::take() {
    if (!running_ || !watcher_.isFinished()) return;
    const Key finished = *std::exchange(running_, std::nullopt);
    if (finished.first == walk_) done_[finished.second] = watcher_.result();
    startWanted();
    emit changed();
}

const LockEstimate* WalkEstimate::result() const {
    if (!wanted_) return nullptr;
    const auto found = done_.find(wanted_->second);
    return found != done_.end() && found->second ? &*found->second : nullptr;
}

bool WalkEstimate::shown() const {
    return pending() || result();
}

QString WalkEstimate::text() const {
    if (const LockEstimate* estimate = result()) return estimateLine(*estimate);
    return pending() ? QStringLiteral("Estimating\u2026") : QString();
}

QString WalkEstimate::detail() const {
    const LockEstimate* estimate = result();
    return estimate ? estimateDetail(*estimate) : QString();
}

} // namespace varnel::ui
