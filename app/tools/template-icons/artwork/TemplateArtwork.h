// The template icon maker's artwork, our own drawings: the templates the
// Make view offers (folders "macOSBS", "macOSCatalina", "otherIcons"), the
// application-icon template's shape with its shadow and the same shape as an
// opaque mask, and the clamping control's two fallback images. Each icon is
// drawn with QPainter at every pixel size an icns file holds and written as
// PNG elements; the build stages the files into the program's Resources.
#pragma once

#include "platform/system/HeldFolder.h"

#include <QImage>
#include <QList>
#include <QString>

namespace TemplateArtwork {

struct Icon {
    QString folder;
    QString file;
};

// Every icns file, by folder and file name as the Resources folder holds them.
const QList<Icon>& icons();
// The pixel sizes each icns file holds, smallest first.
const QList<int>& pixelSizes();
// One icon's picture, `pixels` square, on transparency; null for an unknown one.
QImage draw(const Icon& icon, int pixels);

// The application icon's shape in a square of that many pixels: a rounded
// square, the same in the icon with its shadow and in the mask.
QRectF applicationShape(int pixels);

// The clamping control's images: a square outline ("squareshapeTemplate.tiff")
// and a square over a dashed one ("squareshape.squareshape.dashedTemplate", PNG
// without an extension), black on transparency.
QImage squareShape(int pixels);
QImage dashedSquareShape(int pixels);
inline constexpr const char* kSquareShapeFile = "squareshapeTemplate.tiff";
inline constexpr const char* kDashedSquareShapeFile = "squareshape.squareshape.dashedTemplate";

// Writes every file beneath the held folder `resources` (its folders made as
// needed); false with the reason when one cannot be written.
bool writeAll(const kx::system::HeldFolder& resources, QString& error);

} // namespace TemplateArtwork
