/*
 * Keeps a snapshot of what one device's card shows. refresh() takes a new snapshot, swaps it in
 * and emits a signal for each part that differs. The signal text moves at a slower pace than the
 * rest: it is read again only on a new tick or after a command. The device is looked up by id each
 * time, so the card copes with its removal from the settings.
 */
#include "ui/models/SignalCardModel.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/models/DeviceActions.h"

namespace varnel::ui {

// take() reads core_, id_ and window_, so these must be initialised before shown_. The menu
// sources hold the device id by value and don't need the card.
SignalCardModel::SignalCardModel(Core& core, Uuid device, int window, QObject* parent)
    : QObject(parent), core_(core), id_(device), window_(window),
      editMenu_(new MenuItemsModel([&core, device] { return deviceEditEntries(core, device); }, this)),
      contextMenu_(new MenuItemsModel([&core, device] { return deviceContextEntries(core, device); }, this)),
      shown_(take(signalNow())), signalTick_(core.tickCount()) {}

// Points into the engine's settings, or is null once the device is gone. Look it up again for each
// use, as a change to the device list can leave the pointer dangling.
const TrackedDevice* SignalCardModel::tracked() const {
    for (const auto& d : core_.settings().devices)
        if (d.id == id_) return &d;
    return nullptr;
}

SignalCardModel::Shown SignalCardModel::take(QString signal) const {
    // Without a device the label and status are empty, the colour is the secondary one and paused
    // is false; the chart points and threshold are still read.
    const TrackedDevice* d = tracked();
    const Palette& palette = Theme::shared().palette();
    const std::string_view symbol = ui::kindSymbol(d ? d->kind : DeviceKind::other);
    const auto& history = core_.history();
    const auto samples = history.find(id_);
    const std::optional<DeviceStatus> status = d ? std::optional(core_.status(*d)) : std::nullopt;
    return {.label = d ? QString::fromStdString(d->label()) : QString(),
            .kindSymbol = QString::fromLatin1(symbol.data(), qsizetype(symbol.size())),
            .status = status ? QString::fromStdString(status->label()) : QString(),
            .signal = std::move(signal),
            .color = status ? palette.forStatus(status->value) : palette.secondary,
            .paused = d && d->paused,
            .points =
                samples == history.end() ? std::vector<ChartPoint>{} : chartPoints(samples->second, window_),
            .threshold = core_.mode().threshold};
}

QString SignalCardModel::signalNow() const {
    // With no reading an en dash stands in for the number.
    const std::optional<int> rssi = core_.displayRSSI(id_);
    return rssi ? QStringLiteral("%1 dBm").arg(*rssi) : QStringLiteral("\u2013 dBm");
}

QString SignalCardModel::pauseSymbol() const {
    return paused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
}

QString SignalCardModel::pauseHelp() const {
    return paused() ? QStringLiteral("Resume watching") : QStringLiteral("Pause watching");
}

void SignalCardModel::togglePause() {
    if (const TrackedDevice* d = tracked()) core_.togglePause(*d);
}

void SignalCardModel::refresh() {
    // Starts with the old signal text, so a mere reading changes nothing there: if "-60 dBm" is
    // shown and -72 arrives within the same tick, the text stays until tickCount() moves. Status,
    // colour and chart are taken anew at each call.
    Shown now = take(shown_.signal);
    // A command on the device (pause, rename, remove) shows its signal at once; readings wait for the tick.
    const bool commanded = now.paused != shown_.paused || now.label != shown_.label;
    // The menus read nothing else of the device, and the readings in between would rebuild them for nothing.
    if (commanded) {
        editMenu_->refresh();
        contextMenu_->refresh();
    }
    if (commanded || core_.tickCount() != signalTick_) {
        now.signal = signalNow();
        // Noted after a command too, so further readings in this tick leave the text alone.
        signalTick_ = core_.tickCount();
    }
    // The swap comes before the first signal, so a slot called straight from an emit runs with the
    // whole new state in place.
    const Shown was = std::exchange(shown_, std::move(now));
    if (shown_.label != was.label) emit labelChanged();
    if (shown_.kindSymbol != was.kindSymbol) emit kindSymbolChanged();
    if (shown_.status != was.status) emit statusTextChanged();
    if (shown_.signal != was.signal) emit signalTextChanged();
    if (shown_.color != was.color) emit colorChanged();
    if (shown_.paused != was.paused) emit pausedChanged();
    // Sent for either change, so a pause and a rename each announce it; when both happen together
    // it still goes out once.
    if (shown_.paused != was.paused || shown_.label != was.label) emit pauseNameChanged();
    if (shown_.points != was.points || shown_.threshold != was.threshold) emit chartChanged();
}

} // namespace varnel::ui
