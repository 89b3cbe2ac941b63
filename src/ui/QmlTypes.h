// The program-wide objects of the views as QML singletons: the palette (`Theme`) and the symbol table
// (`Symbols`).
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include "ui/Theme.h"

class QQmlEngine;
class QJSEngine;

namespace varnel::ui {

// QML gets the program's one theme, never an instance of its own.
struct ThemeForQml {
    Q_GADGET
    QML_FOREIGN(varnel::ui::Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
  public:
    static Theme* create(QQmlEngine*, QJSEngine*);
};

// The table for QML: `Symbols.glyph("power")` is the text to draw in `symbolFont`.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString font READ font CONSTANT)
  public:
    using QObject::QObject;
    QString font() const;
    // The glyph as text, or an empty text (and a warning) for an unknown name.
    Q_INVOKABLE QString glyph(const QString& name) const;
};

} // namespace varnel::ui
