// Build step: draws the template icon maker's artwork into a folder that the
// build copies into the program's Resources. Run offscreen.
//   kx_template_artwork_stage <output folder>
#include "app/tools/template-icons/artwork/TemplateArtwork.h"

#include <QGuiApplication>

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
    QString error;
    if (!TemplateArtwork::writeAll(*folder, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
