// Build tool: draws the tray icon's symbols from the icon font, one 8-bit coverage mask per symbol and size,
// and writes them as a C++ source file (see TrayMasks.h).
//   varnel-tray-masks OUTPUT.cpp SYMBOL...
#include <cstdio>
#include <set>

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include "ui/Symbols.h"
#include "ui/TrayMasks.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: varnel-tray-masks OUTPUT.cpp SYMBOL...\n");
        return 2;
    }
    QFont font(QString::fromLatin1(varnel::ui::symbolFont));
    if (QFontInfo(font).family() != font.family()) {
        std::fprintf(stderr,
                     "varnel-tray-masks: the icon font \"%s\" is not installed "
                     "(Debian: fonts-material-design-icons-iconfont)\n",
                     varnel::ui::symbolFont);
        return 1;
    }
    std::set<char16_t> glyphs;
    for (int i = 2; i < argc; ++i) {
        const auto glyph = varnel::ui::symbolGlyph(argv[i]);
        if (!glyph) {
            std::fprintf(stderr, "varnel-tray-masks: no symbol \"%s\" in the table\n", argv[i]);
            return 1;
        }
        glyphs.insert(*glyph);
    }

    QByteArray out = "// Made by varnel-tray-masks when the program was built; do not edit.\n"
                     "#include \"ui/TrayMasks.h\"\n\n"
                     "namespace varnel::ui {\n\n"
                     "const TrayMask trayMasks[] = {\n";
    for (char16_t glyph : glyphs) {
        for (int size : varnel::ui::traySizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            font.setPixelSize(size);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
            painter.end();
            out += QByteArray("    {0x") + QByteArray::number(glyph, 16) + ", " + QByteArray::number(size) +
                   ", \"";
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    out += "\\x" + QByteArray::number(qAlpha(image.pixel(x, y)), 16).rightJustified(2, '0');
            out += "\"},\n";
        }
    }
    out += "};\n\nconst std::size_t trayMaskCount = sizeof trayMasks / sizeof trayMasks[0];\n\n"
           "} // namespace varnel::ui\n";

    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "varnel-tray-masks: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
