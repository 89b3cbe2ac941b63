/*
 * Hands QML the shared theme and turns symbol names into drawable text.
 */
#include "ui/QmlTypes.h"

#include <QDebug>
#include <QQmlEngine>

#include "ui/Symbols.h"

namespace varnel::ui {

Theme* ThemeForQml::create(QQmlEngine*, QJSEngine*) {
    // Otherwise the QML engine would own the returned singleton and delete the shared theme with
    // itself.
    QQmlEngine::setObjectOwnership(&Theme::shared(), QQmlEngine::CppOwnership);
    return &Theme::shared();
}

QString Symbols::font() const {
    return QString::fromLatin1(symbolFont);
}

QString Symbols::glyph(const QString& name) const {
    // Named because the string_view below points into its buffer.
    const QByteArray utf8 = name.toUtf8();
    if (auto glyph = symbolGlyph(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
        return QString(QChar(*glyph));
    qWarning() << "no symbol for" << name;
    return {};
}

} // namespace varnel::ui
