// Build step: draws the CoreTypes bundle's resources from the image catalogue
// as PNG files of the sizes an icns holds ("<name>_<pixels>.png" in the
// folder given), for png2icns to pack. Run offscreen; the fonts the drawings
// may use are registered first, so the result is the same on every machine.
#include "platform/system/HeldFolder.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/art/ImageFile.h"
#include "platform/ui/art/Look.h"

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
    const auto folder = kx::system::HeldFolder::makeAndOpen(QString::fromLocal8Bit(argv[1]));
    if (!folder) {
        std::fprintf(stderr, "cannot make %s: %s\n", argv[1], qPrintable(folder.error()));
        return 1;
    }
    kx::ui::registerFonts();
    using Kind = kx::ui::ImageCatalogue::Kind;
    for (const QString& name : kx::ui::ImageCatalogue::names(Kind::CoreTypes)) {
        const kx::ui::CatalogueImage image = kx::ui::ImageCatalogue::coreTypes(name);
        for (int pixels : {16, 32, 128, 256}) {
            QImage drawn = image.image(QSizeF(pixels, pixels), 1.0);
            drawn.setDevicePixelRatio(1.0);
            const QString file = QStringLiteral("%1_%2.png").arg(name).arg(pixels);
            if (auto written = kx::ui::writeImageIn(*folder, file, drawn.convertToFormat(QImage::Format_ARGB32), "PNG");
                !written) {
                std::fprintf(stderr, "%s\n", qPrintable(written.error()));
                return 1;
            }
        }
    }
    return 0;
}
