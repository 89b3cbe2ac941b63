// Every symbol name the views use draws an icon of the icon font: a name missing from the table, or a
// glyph the installed font lacks, would show as a blank.
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <gtest/gtest.h>

#include "ui/Symbols.h"

namespace varnel::ui {
namespace {

// Each name is checked in two steps, first that the table knows it and then that the font can draw
// it. The list is kept by hand, so a symbol newly used in a view must be added here.
TEST(SymbolsTest, EveryNameTheViewsUseHasAGlyphOfTheFont) {
    const char* used[] = {
        "key.radiowaves.forward.fill",
        "key.radiowaves.forward",
        "key.fill",
        "key.slash",
        "leaf.fill",
        "power",
        "checkmark",
        "checkmark.circle.fill",
        "pause.circle",
        "play.circle",
        "pause.fill",
        "play.fill",
        "gearshape",
        "mappin.and.ellipse",
        "building.2.fill",
        "briefcase.fill",
        "cup.and.saucer.fill",
        "slider.horizontal.3",
        "arrow.down.circle.fill",
        "arrow.right",
        "figure.walk",
        "figure.walk.motion",
        "pencil",
        "plus.circle.fill",
        "xmark.circle.fill",
        "minus",
        "plus",
        "exclamationmark.triangle.fill",
        "iphone",
        "applewatch",
        "airpods",
        "airtag",
        "ipad",
        "laptopcomputer",
        "dot.radiowaves.left.and.right",
        "chevron.down",
    };
    QFont font(QString::fromLatin1(symbolFont));
    // Qt quietly puts another font in place of a missing one, and the checks below would then test
    // the wrong font.
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(symbolFont)))
        << "the icon font is not installed";
    // A raw font answers for itself alone, whereas drawn text may borrow a missing glyph from
    // another font.
    const QRawFont raw = QRawFont::fromFont(font);
    for (const char* name : used) {
        SCOPED_TRACE(name);
        const auto glyph = symbolGlyph(name);
        // Must stop the test here, as the next line dereferences the value.
        ASSERT_TRUE(glyph.has_value());
        EXPECT_TRUE(raw.supportsCharacter(QChar(*glyph)));
    }
    // Only the table is asked for these, not the font.
    for (auto kind : {DeviceKind::phone, DeviceKind::watch, DeviceKind::airpods, DeviceKind::tag,
                      DeviceKind::ipad, DeviceKind::mac, DeviceKind::other})
        EXPECT_TRUE(symbolGlyph(kindSymbol(kind)).has_value()) << kindSymbol(kind);
    EXPECT_FALSE(symbolGlyph("no.such.symbol"));
}

} // namespace
} // namespace varnel::ui
