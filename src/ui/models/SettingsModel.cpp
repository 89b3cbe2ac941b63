/*
 * Turns engine settings into lists and indexes for pickers, and a picked index back into a value
 * for the engine. The setters emit nothing themselves: views read again when the bridge reports a
 * change and catchUp() emits changed().
 */
#include "ui/models/SettingsModel.h"

#include <algorithm>

namespace varnel::ui {

QString versionText(const QString& version, const QString& build) {
    // Both texts go in with one arg() call, so a "%2" inside the version would not be replaced:
    // "1.4" and "52" give "1.4 (52)".
    return QStringLiteral("%1 (%2)").arg(version, build);
}

SettingsModel::SettingsModel(EngineBridge& bridge, QString version, QObject* parent)
    : ShownModel(bridge, true, parent), bridge_(bridge), version_(std::move(version)) {}

QStringList SettingsModel::lowPowerModes() const {
    QStringList titles;
    for (LowPowerMode mode : allLowPowerModes)
        titles << QString::fromUtf8(title(mode));
    return titles;
}

// The position in allLowPowerModes, the same order lowPowerModes() lists. A mode not found there
// would give the list's size.
int SettingsModel::lowPowerModeIndex() const {
    const auto* found =
        std::find(allLowPowerModes.begin(), allLowPowerModes.end(), core().settings().lowPowerMode());
    return int(found - allLowPowerModes.begin());
}

bool SettingsModel::intervalShown() const {
    return core().settings().lowPowerMode() != LowPowerMode::off;
}

std::vector<int> SettingsModel::intervals() const {
    std::vector<int> offered(Core::lowPowerChoices.begin(), Core::lowPowerChoices.end());
    const int stored = core().settings().lowPowerEvery();
    // upper_bound needs the choices in ascending order. If they were 10 and 30 with 20 stored, the
    // result would be 10, 20, 30.
    if (std::find(offered.begin(), offered.end(), stored) == offered.end())
        offered.insert(std::upper_bound(offered.begin(), offered.end(), stored), stored);
    return offered;
}

QStringList SettingsModel::intervalChoices() const {
    QStringList texts;
    for (int seconds : intervals())
        texts << QStringLiteral("%1 seconds").arg(seconds);
    return texts;
}

// The search always succeeds, because intervals() adds the stored value when it is not among the
// choices.
int SettingsModel::intervalIndex() const {
    const std::vector<int> offered = intervals();
    return int(std::find(offered.begin(), offered.end(), core().settings().lowPowerEvery()) -
               offered.begin());
}

QString SettingsModel::openAtLoginProblem() const {
    const auto& failure = core().openAtLoginFailure();
    return failure ? QStringLiteral("Not changed: ") + QString::fromStdString(*failure) : QString();
}

void SettingsModel::setOpenAtLogin(bool on) {
    core().setOpenAtLogin(on);
}

void SettingsModel::chooseLowPowerMode(int index) {
    // An index outside the list, such as -1 for no selection, changes nothing.
    if (index < 0 || index >= int(allLowPowerModes.size())) return;
    core().setLowPowerMode(allLowPowerModes[std::size_t(index)]);
}

void SettingsModel::chooseInterval(int index) {
    // The index counts in the list with the stored value added. With 10, 20, 30 offered, index 2
    // means 30, though the fixed choices hold only two values.
    const std::vector<int> offered = intervals();
    if (index < 0 || index >= int(offered.size())) return;
    core().setLowPowerEvery(offered[std::size_t(index)]);
}

void SettingsModel::setLockOnBluetoothOff(bool on) {
    core().setLockOnBluetoothOff(on);
}

void SettingsModel::setWarnBeforeLock(bool on) {
    core().setWarnBeforeLock(on);
}

} // namespace varnel::ui
