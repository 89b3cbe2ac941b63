// The views that need Qt Quick (the panel, the "Welcome back" bubble, the learn and settings windows, and
// screenshot mode's images) as the rest of the program sees them. They live in a library of their own
// (varnel_quick) that the program loads when one of them first shows: a program whose panel never opened
// carries neither Qt Quick nor a QML engine.
#pragma once

#include <optional>

#include <QRectF>
#include <QString>

#include "ui/PanelHooks.h"

namespace varnel::ui {

class EngineBridge;

// What the status icon does with the panel. `iconFrame`: the icon's frame, or a point where the pointer
// was, or nothing (see panelPosition).
class PanelControl {
  public:
    virtual ~PanelControl() = default;
    // A click on the icon: opens the panel at the icon, or closes it when it is open.
    virtual void toggle(std::optional<QRectF> iconFrame) = 0;
    virtual void open(std::optional<QRectF> iconFrame) = 0;
};

class QuickViews : public PanelControl {
  public:
    // The panel as an ordinary titled window, for desktops without a tray.
    virtual void openAsWindow() = 0;
    // The bubble after an unlock that ended Varnel's own lock.
    virtual void showWelcomeBack(std::optional<QRectF> iconFrame) = 0;
    // The range-learning window: `showLearnWindow` centres it and brings it to the front; `closeLearnWindow`
    // hides it; `announceLearningDone` (a walk ended by time) chimes and brings it to the front.
    virtual void showLearnWindow() = 0;
    virtual void closeLearnWindow() = 0;
    virtual void announceLearningDone() = 0;
    // The settings window, centred and in front.
    virtual void showSettings() = 0;
    // Screenshot mode: demo data, then the images in `folder` (see Snapshot.h); the files that could not be
    // written, each as "FILE: why".
    virtual QStringList renderSnapshots(const QString& folder) = 0;
};

// The library's entry point, exported under the name `makeQuickViewsSymbol`: views over `bridge` whose
// buttons open the other windows through `hooks`. The caller owns the result.
using MakeQuickViews = QuickViews* (*)(EngineBridge& bridge, const PanelHooks& hooks);
inline constexpr const char* makeQuickViewsSymbol = "varnel_make_quick_views";
// The library's file name.
inline constexpr const char* quickViewsLibrary = "libvarnel_quick.so";

} // namespace varnel::ui
