/*
 * Puts lock estimates into words, and runs the estimator in the background for the walk and
 * threshold last wished for. A wish enters through follow, which stops a run for any other wish
 * and starts the new one unless its answer is already stored. The finished run comes back through
 * take, which stores the answer by threshold. The text getters read that store, so changed is
 * emitted whenever the wish or the store changes.
 */
#include "ui/models/WalkEstimate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QLocale>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace varnel::ui {
namespace {

// Working time: eight hours a day, five days a week, 170 hours a month, 2,000 a year.
struct Span {
    double hours;
    const char* one;  // "a day of working hours"
    const char* many; // "every %1 working days"
};
// Must stay in ascending order of hours, as falseLockWords takes the last span that fits.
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

// "about one in 240 hours": how often a false lock comes at this rate per 1,000 hours.
QString oneIn(double perThousand) {
    const double every = 1000.0 / perThousand;
    if (every < 1) return QStringLiteral("about %1 an hour").arg(whole(1 / every));
    // Between 1 and 1.5 hours the rounded figure would read "one in 1 hours", so it gets its own
    // wording.
    if (std::llround(every) == 1) return QStringLiteral("about one an hour");
    return QStringLiteral("about one in %1 hours").arg(hoursText(every));
}

// How often false locks could come at worst, when that is well above what was seen: the top of the 95 %
// interval, from none seen, or from few.
QString worstCase(const LockEstimate& estimate) {
    // Also keeps a zero rate out of the division in oneIn.
    if (!(estimate.high > 0)) return {};
    if (estimate.falseLocks == 0) return QStringLiteral(" (it could still be %1)").arg(oneIn(estimate.high));
    // With 4 seen per 1,000 hours and a top of 6, the limit of 1.5 * 4 is just met: 1000 / 6 is
    // 166.7 hours, told as "about one in 170 hours".
    if (estimate.high >= 1.5 * estimate.perThousandHours)
        return QStringLiteral(" (it could be %1)").arg(oneIn(estimate.high));
    return {};
}

} // namespace

QString keepUnits(QString text) {
    static const QRegularExpression afterNumber(QStringLiteral("(\\d) "));
    return text.replace(afterNumber, QStringLiteral("\\1\u00a0"));
}

QString falseLockWords(const LockEstimate& estimate) {
    if (estimate.falseLocks == 0)
        return QStringLiteral("none in %1 simulated hours").arg(hoursText(estimate.hours));
    // The branch above has dealt with no false locks, for which the rate could be zero.
    const double every = 1000.0 / estimate.perThousandHours; // hours between false locks
    if (every >= 2000) return QStringLiteral("less than one a year of working hours");
    if (every < 1) return QStringLiteral("about %1 an hour").arg(whole(1 / every));
    const Span* span = &spans[0];
    // At 2 per 1,000 hours, one comes every 500 hours: the month of 170 is the last span that
    // fits, and 500 / 170 rounds to 3, giving "about one every 3 months of working hours". At 250
    // hours the count rounds to 1, which takes the singular wording.
    for (const Span& s : spans)
        if (every >= s.hours) span = &s;
    const long long count = std::llround(every / span->hours);
    if (count <= 1) return QStringLiteral("about one ") + QLatin1String(span->one);
    return QStringLiteral("about one ") + QString::fromLatin1(span->many).arg(count);
}

QString stayLine(const LockEstimate& estimate) {
    return keepUnits(QStringLiteral("False locks while you stay: %1%2.")
                         .arg(falseLockWords(estimate), worstCase(estimate)));
}

QString leaveLine(const LockEstimate& estimate) {
    if (estimate.departures <= 0) return {};
    const int locked = estimate.departures - estimate.missed;
    if (locked <= 0)
        return keepUnits(QStringLiteral("None of %1 walks away locked.").arg(estimate.departures));
    if (estimate.missed <= 0)
        return keepUnits(QStringLiteral("Locks %1 s after you leave, at most %2 s.")
                             .arg(whole(estimate.medianSeconds), whole(estimate.maxSeconds)));
    return keepUnits(QStringLiteral("%1 of %2 walks away locked, after %3 s, at most %4 s.")
                         .arg(QString::number(locked), QString::number(estimate.departures),
                              whole(estimate.medianSeconds), whole(estimate.maxSeconds)));
}

QString estimateDetail(const LockEstimate& estimate, double walkSeconds) {
    // The last reading comes up to a second before the walk's end: five seconds, or whole minutes from two.
    const long long seconds = 5 * std::llround(walkSeconds / 5);
    const QString walk =
        seconds < 120 ? QStringLiteral("the %1 seconds of your walk").arg(seconds)
                      : QStringLiteral("the %1 minutes of your walk").arg(std::llround(seconds / 60.0));
    // Time at the desk is given in seconds; under half a minute rounds to 0 and is left out of the
    // sentence.
    const long long minutes = std::llround(estimate.before / 60);
    const QString desk = minutes == 0 ? QString()
                         : minutes == 1
                             ? QStringLiteral(" and the minute at your desk before it")
                             : QStringLiteral(" and the %1 minutes at your desk before it").arg(minutes);
    return keepUnits(
        QStringLiteral(
            "Varnel replayed what your devices sent during %1%2 as %3 simulated hours at your desk "
            "and %4 walks away. A real day may differ: people passing between you and your "
            "computer, or a phone put in a bag, weaken the signal in ways a short walk may not show.")
            .arg(walk, desk, hoursText(estimate.hours), QString::number(estimate.departures)));
}

WalkEstimate::WalkEstimate(EngineBridge& bridge, QObject* parent) : QObject(parent), bridge_(bridge) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &WalkEstimate::take);
}

// Stopped runs may still be executing, so every run kept in the list is waited for, not just the
// latest.
WalkEstimate::~WalkEstimate() {
    stopRunning();
    for (auto& run : runs_)
        run.waitForFinished();
}

void WalkEstimate::follow(const std::optional<LearnSession>& walk, std::optional<int> threshold) {
    if (!bridge_.estimator() || !walk || !walk->finished || !threshold) {
        stopRunning();
        if (!wanted_) return;
        wanted_.reset();
        emit changed();
        return;
    }
    const Key key{walk->start.seconds, *threshold};
    // Repeated calls with the same wish neither restart the run nor emit, so this can be called on
    // every engine change.
    if (wanted_ == key) return;
    wanted_ = key;
    // Answers are stored by threshold alone, so those of an earlier walk must go before this one's
    // are looked up.
    if (walk_ != key.first) {
        walk_ = key.first;
        done_.clear();
        walkSeconds_ = 0;
        // Devices fall silent at different times; the latest last reading among them counts as the
        // walk's length.
        for (const auto& [device, readings] : walk->readings)
            if (!readings.empty()) walkSeconds_ = std::max(walkSeconds_, readings.back().at);
    }
    const Core& core = bridge_.core();
    request_ = walkRequest(*walk, core.activeDevices(), *threshold, core.learnLocation().delay);
    if (running_ != wanted_) stopRunning();
    startWanted();
    emit changed();
}

void WalkEstimate::stopRunning() {
    if (!running_) return;
    // The stopped run answers nothing and is not waited for; the watcher moves on to the next.
    stop_.request_stop();
    // With this empty, take ignores the stopped run should its finish still be reported.
    running_.reset();
}

void WalkEstimate::startWanted() {
    if (running_ || !pending()) return;
    running_ = wanted_;
    // A stop source can't be reset once stop was requested, so each run gets its own.
    stop_ = std::stop_source();
    request_.stop = stop_.get_token();
    // Only finished runs are dropped here; a stopped one still executing must stay listed for the
    // destructor.
    std::erase_if(runs_, [](const auto& run) { return run.isFinished(); });
    // The task holds its own copies of the estimator and the request, so a later follow can
    // rewrite request_ while it runs.
    runs_.push_back(QtConcurrent::run(
        [estimator = bridge_.estimator(), request = request_] { return estimator(request); }));
    watcher_.setFuture(runs_.back());
}

void WalkEstimate::waitForResult() {
    while (running_) {
        watcher_.waitForFinished();
        take();
    }
}

void WalkEstimate::take() {
    // After waitForResult has taken an answer, the watcher's signal may still arrive; it then
    // finds nothing running, or a newer run not yet finished.
    if (!running_ || !watcher_.isFinished()) return;
    // Emptied before startWanted, which does nothing while a run is marked as under way.
    const Key finished = *std::exchange(running_, std::nullopt);
    // An empty answer is stored too: the threshold then no longer counts as pending and isn't
    // worked out again, and shown turns false.
    if (finished.first == walk_) done_[finished.second] = watcher_.result();
    startWanted();
    emit changed();
}

// The pointer leads into done_, so it must not be kept across a follow, which may clear the map.
const LockEstimate* WalkEstimate::result() const {
    if (!wanted_) return nullptr;
    const auto found = done_.find(wanted_->second);
    return found != done_.end() && found->second ? &*found->second : nullptr;
}

bool WalkEstimate::shown() const {
    return pending() || result();
}

QString WalkEstimate::text() const {
    if (const LockEstimate* estimate = result()) return stayLine(*estimate);
    return pending() ? QStringLiteral("Estimating\u2026") : QString();
}

QString WalkEstimate::leave() const {
    const LockEstimate* estimate = result();
    return estimate ? leaveLine(*estimate) : QString();
}

QString WalkEstimate::warning() const {
    const LockEstimate* estimate = result();
    const auto text = estimate ? rangeWarning(*estimate) : std::nullopt;
    return text ? keepUnits(QString::fromStdString(*text)) : QString();
}

QString WalkEstimate::detail() const {
    const LockEstimate* estimate = result();
    return estimate ? estimateDetail(*estimate, walkSeconds_) : QString();
}

} // namespace varnel::ui
