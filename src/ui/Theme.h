#pragma once

#include <QColor>
#include <QObject>

#include "engine/Core.h"

namespace varnel::ui {

// The colours of one appearance (light or dark). "System" colours follow the platform's usual values;
// the accent is the desktop's highlight colour.
struct Palette {
    bool dark = false;
    QColor green, orange, yellow, red, grey;
    QColor barGreen, barOrange; // the status icon's coloured states
    QColor accent;
    QColor accentText; // the accent for text and symbols: readable on the window and on the accent's tint
    QColor primary, secondary, tertiary; // text and symbol colours, strongest to faintest
    // Secondary text and the orange of a warning, for small text that must read at 4.5:1 on the window and
    // on a card drawn over it (the learn window's); opaque.
    QColor secondaryText, warningText;
    // The accent filling a default button, under white text that reads on it at 4.5:1.
    QColor accentFill;
    // The keyboard focus ring: the accent, reading at 3:1 on what lies around a control.
    QColor focusRing;
    QColor window;   // the window background, opaque
    QColor material; // the window background at 97 % opacity

    // `desktopWindow` is the desktop's own window colour, used when it belongs to this appearance.
    static Palette forAppearance(bool dark, QColor accent, QColor desktopWindow);

    // The colour of the overall protection state, and of one device's status.
    QColor forShield(Shield shield) const;
    QColor forStatus(DeviceStatus::Case status) const;
};

// The contrast ratio of two opaque colours, 1 to 21 (WCAG 2).
double contrastRatio(const QColor& a, const QColor& b);
// A colour with transparency drawn over an opaque one, as it shows.
QColor over(const QColor& top, const QColor& under);

// Whether a window colour is dark: darker than mid-grey.
bool darkWindowColour(const QColor& window);

// The palette the views draw with, shared by every view of the program; it changes with the appearance.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor grey READ grey NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY changed)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor material READ material NOTIFY changed)
  public:
    // No default argument: QML would then make its own instance instead of asking for the shared one.
    explicit Theme(QObject* parent);

    // The program's one theme; QML gets the same object.
    static Theme& shared();

    const Palette& palette() const { return palette_; }
    void setPalette(Palette palette);

    bool dark() const { return palette_.dark; }
    QColor green() const { return palette_.green; }
    QColor orange() const { return palette_.orange; }
    QColor yellow() const { return palette_.yellow; }
    QColor red() const { return palette_.red; }
    QColor grey() const { return palette_.grey; }
    QColor accent() const { return palette_.accent; }
    QColor accentText() const { return palette_.accentText; }
    QColor primary() const { return palette_.primary; }
    QColor secondary() const { return palette_.secondary; }
    QColor tertiary() const { return palette_.tertiary; }
    QColor secondaryText() const { return palette_.secondaryText; }
    QColor warningText() const { return palette_.warningText; }
    QColor accentFill() const { return palette_.accentFill; }
    QColor focusRing() const { return palette_.focusRing; }
    QColor window() const { return palette_.window; }
    QColor material() const { return palette_.material; }

    // A colour at an opacity (0 to 1), for the many "X at N %" fills of the views.
    Q_INVOKABLE QColor alpha(const QColor& colour, qreal opacity) const;

  signals:
    void changed();

  private:
    Palette palette_;
};

} // namespace varnel::ui
