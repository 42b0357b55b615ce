// Build step: draws the CoreTypes bundle's resources from the image catalogue
// as PNG files of the sizes an icns holds ("<name>_<pixels>.png" in the
// folder given), for png2icns to pack. Run offscreen; the fonts the drawings
// may use are registered first, so the result is the same on every machine.
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/art/Look.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    kx::ui::registerFonts();
    using Kind = kx::ui::ImageCatalogue::Kind;
    for (const QString& name : kx::ui::ImageCatalogue::names(Kind::CoreTypes)) {
        const kx::ui::CatalogueImage image = kx::ui::ImageCatalogue::coreTypes(name);
        for (int pixels : {16, 32, 128, 256}) {
            QImage drawn = image.image(QSizeF(pixels, pixels), 1.0);
            drawn.setDevicePixelRatio(1.0);
            const QString file = folder.filePath(QStringLiteral("%1_%2.png").arg(name).arg(pixels));
            if (!drawn.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
