#include "ui/models/StepperModel.h"

namespace varnel::ui {
namespace {

constexpr int strongestRange = -45, weakestRange = -95;
constexpr int shortestDelay = 2, longestDelay = 60;

// min(value + step, limit) and max(value - step, limit) for any stored value, without overflow.
int upTo(int value, int step, int limit) {
    return value >= limit - step ? limit : value + step;
}
int downTo(int value, int step, int limit) {
    return value <= limit + step ? limit : value - step;
}

} // namespace

QString RangeStepperModel::value() const {
    return QStringLiteral("%1 dBm").arg(core_.mode().threshold);
}

// A stronger (less negative) threshold locks while the device is still close.
void RangeStepperModel::minus() {
    core_.updateMode(upTo(core_.mode().threshold, 1, strongestRange), std::nullopt);
}

void RangeStepperModel::plus() {
    core_.updateMode(downTo(core_.mode().threshold, 1, weakestRange), std::nullopt);
}

bool RangeStepperModel::learned() const {
    const LockMode& mode = core_.mode();
    return mode.learned && *mode.learned == mode.threshold;
}

QString PickedRangeModel::value() const {
    const auto range = threshold();
    return range ? QStringLiteral("%1 dBm").arg(*range) : QString();
}

std::optional<int> PickedRangeModel::threshold() const {
    return picked_ ? picked_ : suggestion_();
}

void PickedRangeModel::minus() {
    if (const auto range = threshold()) pick(upTo(*range, 1, strongestRange));
}

void PickedRangeModel::plus() {
    if (const auto range = threshold()) pick(downTo(*range, 1, weakestRange));
}

void PickedRangeModel::pick(int threshold) {
    picked_ = threshold;
    emit picked();
}

QString DelayStepperModel::value() const {
    return QStringLiteral("%1s").arg(core_.mode().delay);
}

// One second a step up to 10 s and five above it; a delay off that grid (12 s) steps to 7 s and 17 s.
void DelayStepperModel::minus() {
    const int d = core_.mode().delay;
    core_.updateMode(std::nullopt, downTo(d, d >= 11 ? 5 : 1, shortestDelay));
}

void DelayStepperModel::plus() {
    const int d = core_.mode().delay;
    core_.updateMode(std::nullopt, upTo(d, d >= 10 ? 5 : 1, longestDelay));
}

} // namespace varnel::ui
