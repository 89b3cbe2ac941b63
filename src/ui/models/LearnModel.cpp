/*
 * Drives the range-learning window from the engine's walk, keeping no copy of the walk itself. The
 * screen is worked out from the walk on each call, and the button and key handlers check it before
 * they send an engine command or close the window. A refresh brings the rows, the picked range and
 * the estimate up to date in that order and then announces the change; picking another range runs
 * the same refresh.
 */
#include "ui/models/LearnModel.h"

#include <algorithm>
#include <cmath>

#include "ui/Symbols.h"

namespace varnel::ui {
namespace {

QString dbmText(std::optional<int> dbm) {
    return dbm ? QStringLiteral("%1 dBm").arg(*dbm) : QStringLiteral("\u2013");
}

// A string view need not end in a null character, so its length is passed along.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// With three labels, the first two are joined by a comma and the last follows "and"; with two, the
// join has a single element and adds no comma, giving "your A and B".
QString keepOnYouText(const QStringList& labels) {
    QString who;
    if (labels.isEmpty())
        who = QStringLiteral("your devices");
    else if (labels.size() == 1)
        who = QStringLiteral("your ") + labels.front();
    else
        who = QStringLiteral("your ") + labels.mid(0, labels.size() - 1).join(QStringLiteral(", ")) +
              QStringLiteral(" and ") + labels.back();
    return QStringLiteral("Keep ") + who + QStringLiteral(" on you.");
}

QString countdownText(double remaining) {
    // Not a number, or negative: nothing left. Held far beyond any walk, so that it fits the integer.
    const auto s = static_cast<long long>(remaining > 0 ? std::ceil(std::min(remaining, 1e9)) : 0.0);
    // The seconds are padded to two digits: 61.2 left is rounded up to 62 and shown as "1:02".
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

// The child models get callbacks that reach the engine through bridge_, which is declared, and so
// initialised, before them. A newly picked range runs refresh, so that the texts and the estimate
// follow it.
LearnModel::LearnModel(EngineBridge& bridge, std::function<void()> closeWindow, QObject* parent)
    : ShownModel(bridge, true, parent), bridge_(bridge), closeWindow_(std::move(closeWindow)),
      rows_(new LearnRowsModel([this] { return rowsNow(); }, this)),
      estimate_(new WalkEstimate(bridge, this)),
      pick_(new PickedRangeModel([this] { return suggestion(); }, this)) {
    connect(pick_, &PickedRangeModel::picked, this, &LearnModel::refresh);
}

// A finished walk counts as a result only while it yields a suggestion for the devices active now,
// so a change of active devices can switch between the last two screens.
LearnModel::Screen LearnModel::screen() const {
    const auto& learn = core().learn();
    if (!learn) return Intro;
    if (!learn->finished) return Recording;
    return suggestion() ? Result : NotHeard;
}

QString LearnModel::locationSymbol() const {
    return QString::fromStdString(core().mode().symbol());
}

QString LearnModel::locationText() const {
    return QStringLiteral("for ") + QString::fromStdString(core().mode().name);
}

QStringList LearnModel::stepTexts() const {
    QStringList labels;
    for (const auto& device : core().activeDevices())
        labels.push_back(QString::fromStdString(device.label()));
    return {keepOnYouText(labels),
            QStringLiteral("Walk to every spot you want to count as your area: your desk, your chair, the "
                           "edges of the room."),
            QStringLiteral("Takes 3 minutes. Your computer won't lock while it learns.")};
}

QVariantList LearnModel::steps() const {
    QVariantList steps;
    const QStringList texts = stepTexts();
    for (int i = 0; i < texts.size(); ++i)
        steps.push_back(QVariantMap{{QStringLiteral("badge"), QString::number(i + 1)},
                                    {QStringLiteral("text"), texts[i]}});
    return steps;
}

qreal LearnModel::progress() const {
    const auto& learn = core().learn();
    if (!learn) return 0;
    // A duration of zero, below zero or not a number counts as done, which also keeps the division
    // below valid. Otherwise 45 seconds into a 180-second walk gives 0.25.
    if (!(learn->duration > 0)) return 1;
    return std::clamp(learn->elapsed(core().now()) / learn->duration, 0.0, 1.0);
}

QString LearnModel::countdown() const {
    const auto& learn = core().learn();
    return countdownText(learn ? learn->remaining(core().now()) : 0.0);
}

bool LearnModel::canFinish() const {
    const auto& learn = core().learn();
    return learn && !learn->finished && learn->elapsed(core().now()) >= LearnSession::minimumForFinish;
}

QString LearnModel::finishHelp() const {
    if (canFinish()) return QStringLiteral("End the walk now and see the result");
    return QStringLiteral("Available after %1 seconds").arg(int(LearnSession::minimumForFinish));
}

std::optional<int> LearnModel::suggestion() const {
    const auto& learn = core().learn();
    return learn ? learn->suggestion(core().activeDevices()) : std::nullopt;
}

QString LearnModel::currentText() const {
    return QStringLiteral("%1 dBm").arg(core().mode().threshold);
}

QString LearnModel::suggestedText() const {
    return pick_->value();
}

QString LearnModel::suggestedCaption() const {
    const auto value = suggestion();
    // Both sides are optional values, so a pick that is still empty does not equal the suggestion.
    if (!value || pick_->threshold() == value) return QStringLiteral("Suggested");
    return QStringLiteral("Your choice (suggested %1)").arg(*value);
}

QString LearnModel::applyText() const {
    const auto value = pick_->threshold();
    return value ? QStringLiteral("Use %1 dBm").arg(*value) : QString();
}

std::vector<LearnRow> LearnModel::rowsNow() const {
    const auto& learn = core().learn();
    std::vector<LearnRow> rows;
    for (const auto& device : core().activeDevices()) {
        const auto floor = learn ? learn->floor(device.id) : std::nullopt;
        rows.push_back(
            {.symbol = fromView(kindSymbol(device.kind)),
             .label = QString::fromStdString(device.label()),
             .now = dbmText(core().displayRSSI(device.id)),
             .weakest = dbmText(learn ? learn->weakest(device.id) : std::nullopt),
             .result = floor ? QStringLiteral("down to %1 dBm").arg(*floor) : QStringLiteral("not heard")});
    }
    return rows;
}

void LearnModel::start() {
    // The check on the screen keeps a late or repeated call from starting over a walk that is
    // already running or finished.
    if (screen() == Intro && canStart()) core().startLearning();
}

void LearnModel::cancel() {
    switch (screen()) {
    case Intro:
        closeWindow_();
        break;
    case Recording:
        core().cancelLearning();
        break;
    default:
        break;
    }
}

void LearnModel::finishNow() {
    if (canFinish()) core().finishLearning();
}

void LearnModel::discard() {
    if (screen() != Result) return;
    // The walk is ended before the window closes, so the next opening begins at the intro.
    core().cancelLearning();
    closeWindow_();
}

void LearnModel::apply() {
    if (screen() != Result) return;
    // The screen shows a suggestion, and so a range picked.
    core().applyLearned(*pick_->threshold());
    closeWindow_();
}

void LearnModel::close() {
    if (screen() != NotHeard) return;
    core().cancelLearning();
    closeWindow_();
}

void LearnModel::tryAgain() {
    if (screen() == NotHeard) core().startLearning();
}

// False on the result and not-heard screens, which have no cancel button, leaves the key to the
// caller.
bool LearnModel::cancelKey() {
    const Screen now = screen();
    if (now != Intro && now != Recording) return false;
    cancel();
    return true;
}

bool LearnModel::defaultKey() {
    switch (screen()) {
    case Intro:
        // A disabled start button does not take the key, so this is asked before start, which
        // returns nothing.
        if (!canStart()) return false;
        start();
        return true;
    case Result:
        apply();
        return true;
    case NotHeard:
        tryAgain();
        return true;
    // Return does not end a walk early, even once finishing is allowed; that takes finishNow.
    case Recording:
        break;
    }
    return false;
}

void LearnModel::refresh() {
    const auto& learn = core().learn();
    const bool result = screen() == Result;
    // Each walk's result starts from its own suggestion.
    const auto walk = result ? std::optional(learn->start.seconds) : std::nullopt;
    // Leaving the result screen makes this empty, which also differs from the kept start, so the
    // pick is reset on the way out as well as for each new result. The start is stored before the
    // reset, so a refresh run from within it would not reset again.
    if (walk != pickedFor_) {
        pickedFor_ = walk;
        pick_->reset();
    }
    rows_->refresh();
    pick_->refresh();
    // Comes after the reset and refresh of the pick, so the estimate is worked out for the range
    // now shown; on the other screens it gets no range.
    estimate_->follow(learn, result ? pick_->threshold() : std::nullopt);
    // Sent on every refresh without comparing, because progress and countdown move with the clock,
    // and sent last, so that readers find the child models already up to date.
    emit changed();
}

} // namespace varnel::ui
