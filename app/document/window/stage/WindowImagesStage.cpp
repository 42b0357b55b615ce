// Build step: draws the document window's own SVG artwork as the PNG files
// the program's Resources folder holds, "<name>.png" at 1x (16 points) and
// "<name>@2x.png" at 2x, through Qt's SVG image reader. Run offscreen.
//   kx_window_images_stage <output folder> <svg>...
#include "platform/system/HeldFolder.h"
#include "platform/ui/art/ImageFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <svg>...\n", argv[0]);
        return 2;
    }
    const auto folder = kx::system::HeldFolder::makeAndOpen(QString::fromLocal8Bit(argv[1]));
    if (!folder) {
        std::fprintf(stderr, "cannot make %s: %s\n", argv[1], qPrintable(folder.error()));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString svg = QString::fromLocal8Bit(argv[i]);
        const QString name = QFileInfo(svg).completeBaseName();
        for (const int scale : {1, 2}) {
            QImageReader reader(svg, "svg");
            reader.setScaledSize(QSize(16 * scale, 16 * scale));
            const QImage image = reader.read();
            if (image.isNull()) {
                std::fprintf(stderr, "cannot read %s: %s\n", argv[i], qPrintable(reader.errorString()));
                return 1;
            }
            const QString out = name + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            if (auto written = kx::ui::writeImageIn(*folder, out, image, "PNG"); !written) {
                std::fprintf(stderr, "%s\n", qPrintable(written.error()));
                return 1;
            }
        }
    }
    return 0;
}
