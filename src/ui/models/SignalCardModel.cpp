/*
 * Turns the engine's data about one device into the texts, colours and chart paths of its card.
 * The card stores only the device's id and the chart's size, and looks the device up again for
 * each value, so a device that has been removed leads to neutral values instead of a stale
 * pointer. One changed signal covers all the varying properties, and it is emitted by refresh and
 * when the chart is resized.
 */
#include "ui/models/SignalCardModel.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/models/DeviceActions.h"

namespace varnel::ui {

// The menu callbacks capture the engine and a copy of the id, not this object, so they work even
// if called while the card is still being built.
SignalCardModel::SignalCardModel(Core& core, Uuid device, int window, QObject* parent)
    : QObject(parent), core_(core), id_(device), window_(window),
      editMenu_(new MenuItemsModel([&core, device] { return deviceEditEntries(core, device); }, this)),
      contextMenu_(new MenuItemsModel([&core, device] { return deviceContextEntries(core, device); }, this)) {
}

// Points into the engine's own device list, so use the result at once and do not keep it: a change
// to the list can invalidate it. Null means the device is no longer watched.
const TrackedDevice* SignalCardModel::tracked() const {
    for (const auto& d : core_.settings().devices)
        if (d.id == id_) return &d;
    return nullptr;
}

QString SignalCardModel::label() const {
    const TrackedDevice* d = tracked();
    return d ? QString::fromStdString(d->label()) : QString();
}

QString SignalCardModel::kindSymbol() const {
    const TrackedDevice* d = tracked();
    // The ui:: prefix is needed, since the member function of the same name would otherwise hide
    // the free one.
    const std::string_view symbol = ui::kindSymbol(d ? d->kind : DeviceKind::other);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(symbol.data(), qsizetype(symbol.size()));
}

QString SignalCardModel::statusText() const {
    const TrackedDevice* d = tracked();
    return d ? QString::fromStdString(core_.status(*d).label()) : QString();
}

QString SignalCardModel::signalText() const {
    const std::optional<int> rssi = core_.displayRSSI(id_);
    // Without a reading, a dash takes the number's place.
    return rssi ? QStringLiteral("%1 dBm").arg(*rssi) : QStringLiteral("\u2013 dBm");
}

QColor SignalCardModel::color() const {
    const TrackedDevice* d = tracked();
    const Palette& palette = Theme::shared().palette();
    return d ? palette.forStatus(core_.status(*d).value) : palette.secondary;
}

bool SignalCardModel::paused() const {
    const TrackedDevice* d = tracked();
    return d && d->paused;
}

QString SignalCardModel::pauseSymbol() const {
    return paused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
}

QString SignalCardModel::pauseHelp() const {
    return paused() ? QStringLiteral("Resume watching") : QStringLiteral("Pause watching");
}

void SignalCardModel::setChartWidth(qreal width) {
    // An unchanged width emits nothing, which spares QML from reading every property again. The
    // size starts at -1 by -1, the QSizeF default, so a first width of 0 still counts as a change.
    if (qFuzzyCompare(width, chartSize_.width())) return;
    chartSize_.setWidth(width);
    emit changed();
}

void SignalCardModel::setChartHeight(qreal height) {
    if (qFuzzyCompare(height, chartSize_.height())) return;
    chartSize_.setHeight(height);
    emit changed();
}

std::vector<ChartPoint> SignalCardModel::points() const {
    const auto& history = core_.history();
    const auto it = history.find(id_);
    // A device without any history yet gives no points, not an error.
    return it == history.end() ? std::vector<ChartPoint>{} : chartPoints(it->second, window_);
}

QString SignalCardModel::linePath() const {
    return scale().line(points());
}

QString SignalCardModel::areaPath() const {
    return scale().area(points());
}

QString SignalCardModel::thresholdPath() const {
    // The threshold is that of the engine's current mode, so the line is the same for every card
    // of equal size.
    return scale().rule(core_.mode().threshold);
}

void SignalCardModel::togglePause() {
    if (const TrackedDevice* d = tracked()) core_.togglePause(*d);
}

void SignalCardModel::refresh() {
    // The menus are rebuilt first, so they are already up to date when changed makes the view read
    // the card again.
    editMenu_->refresh();
    contextMenu_->refresh();
    emit changed();
}

} // namespace varnel::ui
