// Writing one icon image to a picture file once the export save panel is
// confirmed: the options record from the panel's accessory view, the
// destination of the chosen type, the image with its properties, then the
// file's extension visibility and Finder tags. The well's completion and the
// editor window's run this one procedure; `location` names which of them it
// is in the boxes it shows.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/foundation/Dictionary.h"

#include <QImage>
#include <QString>

#include <memory>

class NSSavePanel2019;
class QeltImageExportPanel;

namespace ImageExport {

// The image properties of a record, in their order: the quality, "{TIFF}"
// (LZW when asked for TIFF, "Software", "HostComputer"), then "{JFIF}" for a
// progressive JPEG.
kx::ns::Ref<kx::ns::Dictionary> imageProperties(const kx::JSONItem& record);

// The image at the record's bit depth where the writer keeps it: 16 bits per
// component for PNG and TIFF, float components for TIFF at 32 (PNG at 16);
// the image itself for everything else.
QImage imageAtBitDepth(const QImage& image, const kx::JSONItem& record);

// The "Export as an Image" save panel for the element `identifier` names,
// offering "icon (<identifier>).jpg".
std::shared_ptr<NSSavePanel2019> makeExportPanel(const QString& identifier);

// The panel's options view, framed out of sight above its host so that its
// controls exist while the panel is shown.
std::unique_ptr<QeltImageExportPanel> makeOptionsView();

// The completion after the caller's own checks: reads the record, closes the
// panel and writes `image` (none: nothing is written, one log line says so).
void exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel, const CoreGraphics::Image* image,
                          const QString& location);

} // namespace ImageExport
