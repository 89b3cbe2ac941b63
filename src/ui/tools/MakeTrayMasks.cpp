// Build tool: draws the tray icon's images from the icon font, a glyph and a halo coverage mask per image
// and size, and writes them as a C++ source file (see TrayMasks.h).
//   varnel-tray-masks OUTPUT.cpp NAME...     NAME: SYMBOL or SYMBOL+BADGE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include "ui/Symbols.h"
#include "ui/TrayMasks.h"

namespace {

QFont iconFont;

void drawGlyph(QPainter& painter, char16_t glyph, const QRectF& box) {
    iconFont.setPixelSize(int(std::lround(box.height())));
    painter.setFont(iconFont);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
}

// The symbol, and the badge in its lower right corner on a gap cut out of the symbol.
QImage drawImage(char16_t symbol, std::optional<char16_t> badge, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
    if (!badge) {
        drawGlyph(painter, symbol, QRectF(0, 0, size, size));
        return image;
    }
    // The symbol a little smaller, up and left; the badge in the corner it leaves.
    drawGlyph(painter, symbol, QRectF(-size * 0.04, -size * 0.1, size * 0.9, size * 0.9));
    const double side = size * 0.56;
    const QRectF box(size - side, size - side, side, side);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double gap = std::max(1.0, size / 14.0);
    painter.drawEllipse(box.center(), side * 0.4 + gap, side * 0.4 + gap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawGlyph(painter, *badge, box);
    return image;
}

// The coverage grown by `radius` pixels, its edge fading over the pixel beyond.
QImage grown(const QImage& glyph, double radius) {
    const int size = glyph.width(), reach = int(std::ceil(radius + 1));
    QImage halo(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double most = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
                    const double weight = std::clamp(radius + 1 - std::hypot(dx, dy), 0.0, 1.0);
                    most = std::max(most, weight * qAlpha(glyph.pixel(sx, sy)) / 255.0);
                }
            const int a = int(std::lround(most * 255));
            halo.setPixel(x, y, qRgba(a, a, a, a));
        }
    return halo;
}

QByteArray coverage(const QImage& image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out += "\\x" + QByteArray::number(qAlpha(image.pixel(x, y)), 16).rightJustified(2, '0');
    return out;
}

std::optional<char16_t> glyphOf(const std::string& name) {
    const auto glyph = varnel::ui::symbolGlyph(name);
    if (!glyph) std::fprintf(stderr, "varnel-tray-masks: no symbol \"%s\" in the table\n", name.c_str());
    return glyph;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: varnel-tray-masks OUTPUT.cpp SYMBOL[+BADGE]...\n");
        return 2;
    }
    iconFont = QFont(QString::fromLatin1(varnel::ui::symbolFont));
    if (QFontInfo(iconFont).family() != iconFont.family()) {
        std::fprintf(stderr,
                     "varnel-tray-masks: the icon font \"%s\" is not installed "
                     "(Debian: fonts-material-design-icons-iconfont)\n",
                     varnel::ui::symbolFont);
        return 1;
    }

    QByteArray out = "// Made by varnel-tray-masks when the program was built; do not edit.\n"
                     "#include \"ui/TrayMasks.h\"\n\n"
                     "namespace varnel::ui {\n\n"
                     "const TrayMask trayMasks[] = {\n";
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        const auto plus = name.find('+');
        const auto symbol = glyphOf(name.substr(0, plus));
        std::optional<char16_t> badge;
        if (plus != std::string::npos && !(badge = glyphOf(name.substr(plus + 1)))) return 1;
        if (!symbol) return 1;
        for (int size : varnel::ui::traySizes) {
            const QImage glyph = drawImage(*symbol, badge, size);
            const QImage halo = grown(glyph, std::max(1.5, size / 10.0));
            out += "    {\"" + QByteArray::fromStdString(name) + "\", " + QByteArray::number(size) +
                   ",\n     \"" + coverage(glyph) + "\",\n     \"" + coverage(halo) + "\"},\n";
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
