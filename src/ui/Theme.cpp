/*
 * Derives the colours of an appearance and holds the palette in use. Palette::forAppearance()
 * starts from fixed colours and the caller's accent and window, then shifts text, fill and ring
 * colours until contrastRatio() is high enough. Translucent colours go through over() first,
 * because the ratio ignores alpha. Theme::setPalette() replaces the whole palette and emits the
 * one signal that all the QML properties share.
 */
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace varnel::ui {
namespace {

QColor rgb(int r, int g, int b, qreal alpha = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

// `colour` (opaque) moved towards `towards` in twentieths, just as far as it needs to read at `ratio` on each
// of `under`.
QColor readableOn(const QColor& colour, std::initializer_list<QColor> under, const QColor& towards,
                  double ratio = 4.5) {
    QColor text = colour;
    for (int step = 1; step <= 20; ++step) {
        // The first round tests the colour unchanged, each later one the shade mixed just before.
        // If none passes, the loop ends with step 20, which is `towards` itself.
        if (std::all_of(under.begin(), under.end(),
                        [&](const QColor& u) { return contrastRatio(text, u) >= ratio; }))
            break;
        QColor shade = towards;
        shade.setAlphaF(float(step) / 20);
        // Mixed from the original colour, not from the last shade: step 5 towards white turns (0,
        // 122, 255) into about (64, 155, 255).
        text = over(shade, colour);
    }
    return text;
}

} // namespace

bool darkWindowColour(const QColor& window) {
    // HSL lightness, the mean of the strongest and weakest channel: (40, 40, 42) gives about 0.16.
    return window.lightnessF() < 0.5;
}

Palette Palette::forAppearance(bool dark, QColor accent, QColor desktopWindow) {
    Palette p;
    p.dark = dark;
    if (dark) {
        p.green = rgb(48, 209, 88);
        p.orange = rgb(255, 159, 10);
        p.yellow = rgb(255, 214, 10);
        p.red = rgb(255, 69, 58);
        p.grey = rgb(152, 152, 157);
        p.barGreen = p.green;
        p.barOrange = p.orange;
        p.primary = rgb(255, 255, 255, 0.85);
        p.secondary = rgb(235, 235, 245, 0.6);
        p.tertiary = rgb(235, 235, 245, 0.3);
    } else {
        p.green = rgb(52, 199, 89);
        p.orange = rgb(255, 149, 0);
        p.yellow = rgb(255, 204, 0);
        p.red = rgb(255, 59, 48);
        p.grey = rgb(142, 142, 147);
        p.barGreen = QColor::fromRgbF(0.05f, 0.5f, 0.18f);
        p.barOrange = QColor::fromRgbF(0.78f, 0.36f, 0.0f);
        p.primary = rgb(0, 0, 0, 0.85);
        p.secondary = rgb(60, 60, 67, 0.6);
        p.tertiary = rgb(60, 60, 67, 0.3);
    }
    p.accent = accent.isValid() ? accent : rgb(0, 122, 255);
    // The desktop's window colour when it is of this appearance, else a plain one that is.
    p.window = desktopWindow.isValid() && darkWindowColour(desktopWindow) == dark ? desktopWindow
               : dark                                                             ? rgb(40, 40, 42)
                                                                                  : rgb(236, 236, 236);
    // Opaque, because the mixing and the ratios below take no account of the window's alpha.
    p.window.setAlphaF(1.0f);
    p.material = p.window;
    p.material.setAlphaF(0.97f);
    // Accent text shows on the window and on the accent's 15 % tint; the learn window's small texts on the
    // window and on its device box, the primary colour at 5 %.
    const QColor away = dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor tint = p.accent, box = p.primary;
    tint.setAlphaF(0.15f);
    // Scales the alpha the primary colour already has: 0.85 × 0.05 leaves about 0.043.
    box.setAlphaF(box.alphaF() * 0.05f);
    p.accentText = readableOn(p.accent, {p.window, over(tint, p.window)}, away);
    // Flattened onto the window before the search, which needs an opaque start: in light, (60, 60,
    // 67) at 0.6 on the plain window becomes about (130, 130, 135).
    p.secondaryText = readableOn(over(p.secondary, p.window), {p.window, over(box, p.window)}, away);
    p.warningText = readableOn(p.orange, {p.window, over(box, p.window)}, away);
    // Goes towards black in both appearances, since the text on it is white. The default accent
    // (0, 122, 255) reaches only about 4.0; two steps give about (0, 110, 230) and 4.8.
    p.accentFill = readableOn(p.accent, {QColor(Qt::white)}, Qt::black);
    // The focus ring stands just outside its control: on the window, a card or a settings group.
    p.focusRing = readableOn(p.accent, {p.window, over(box, p.window)}, away, 3.0);
    return p;
}

double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The order of the arguments does not matter. The 0.05 keeps black from dividing by zero:
    // white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& under) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
                            top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

QColor Palette::forShield(Shield shield) const {
    // No default label, so compilers can warn about a state that is not handled.
    switch (shield) {
    case Shield::covered:
        return green;
    case Shield::checking:
        return yellow;
    case Shield::lockingSoon:
        return orange;
    case Shield::notProtected:
        return red;
    case Shield::off:
        break;
    }
    return grey;
}

QColor Palette::forStatus(DeviceStatus::Case status) const {
    switch (status) {
    case DeviceStatus::leaving:
        return orange;
    case DeviceStatus::measuring:
    case DeviceStatus::nearby:
        return green;
    case DeviceStatus::away:
    case DeviceStatus::notFound:
        return grey;
    case DeviceStatus::paused:
    case DeviceStatus::off:
        break;
    }
    // Paused and off take the translucent text colour, not the grey of a device that is away.
    return secondary;
}

// Until the first setPalette() the views draw with the plain light palette.
Theme::Theme(QObject* parent) : QObject(parent), palette_(Palette::forAppearance(false, {}, {})) {}

Theme& Theme::shared() {
    static Theme theme(nullptr);
    return theme;
}

void Theme::setPalette(Palette palette) {
    palette_ = palette;
    // Emitted after the assignment, so that bindings read the new colours.
    emit changed();
}

QColor Theme::alpha(const QColor& colour, qreal opacity) const {
    QColor c = colour;
    // Multiplies the colour's own alpha: the secondary colour, at 0.6, ends at 0.3 for an opacity
    // of 0.5.
    c.setAlphaF(float(colour.alphaF() * opacity));
    return c;
}

} // namespace varnel::ui
