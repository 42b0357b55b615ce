// The Make view's source image: the user's picture enters the layer stack as
// the "mainImage" layer, and the labels under the well name its file. Also
// the preview size slider.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/SameFile.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/interaction/Interaction.h"

#include <QDateTime>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QString kMainImage = QStringLiteral("mainImage");

// The same file on disk decides; only when one side is gone does the text
// comparison of the paths (letter case ignored) stand in.
bool sameSource(const QString& layerPath, const kx::FileItem& file)
{
    const kx::FileItem previous(layerPath);
    if (previous.exists() && file.exists())
        return Tarnkit::sameFile(previous, file);
    return layerPath.compare(file.nativePath(), Qt::CaseInsensitive) == 0;
}

// Why the renderer could not draw the image file at its full size, which is
// how it draws the source; empty when it can. The renderer holds the picture
// at 32 bits per pixel, and the image reader refuses a picture beyond its
// allocation limit, so such a file is judged by its stated size before any
// attempt to read it.
QString tooLargeToDraw(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (!size.isValid() || limit <= 0)
        return {};
    const qint64 needed = qint64(size.width()) * qint64(size.height()) * 4;
    if (needed <= limit)
        return {};
    return QStringLiteral("The image is %1 x %2 pixels: drawing it would take %3 bytes of memory, more than the %4 bytes "
                          "an image may take. Please choose a smaller image.")
        .arg(size.width())
        .arg(size.height())
        .arg(needed)
        .arg(limit);
}

// The layer's picture, when it holds one with pixels.
bool drawsSomething(const LRLNSImage& layer)
{
    return layer.image && layer.sRect.size.width > 0 && layer.sRect.size.height > 0;
}

} // namespace

void iconEditor::refuseSourceImage(const kx::FileItem& file, const QString& reason)
{
    // Emptying the well takes the layer and the file's labels away and
    // disables Make Icon, so nothing can be made from the image.
    makeIconWell().setImage(nullptr);
    const auto service = kx::ui::Interaction::current();
    if (!service)
        return;
    kx::MessageDialog box;
    box.message = QStringLiteral("Unable to use the image file \"%1\"").arg(file.displayName());
    box.explanation = reason;
    service->showMessageDialog(box, widget());
}

std::int64_t iconEditor::previewSizeForSlider(int value)
{
    static const int kStages[8][2] = {{16, 32}, {32, 48}, {48, 64}, {64, 128}, {128, 256}, {256, 512}, {512, 1024}, {1024, 1024}};
    const double a = double(value) / 100.0;
    const int stage = std::clamp(int(std::floor(a)), 0, 7);
    const double t = a - std::floor(a);
    return std::int64_t(t * kStages[stage][1] + (1 - t) * kStages[stage][0]);
}

void iconEditor::Slider1_ValueChanged()
{
    const std::int64_t size = previewSizeForSlider(Slider1().value());
    if (size != makePreview().iconSize())
        makePreview().setIconSize(size);
}

void iconEditor::makeIconWell_changed()
{
    if (!makeIconWell().image()) {
        layerRenderer& renderer = makePreview();
        if (std::shared_ptr<LRLayer> layer = renderer.findViaIdentifier(kMainImage))
            renderer.remove(layer);
        renderer.Invalidate(false);
        makeFileInfo().setText(QString());
        makeFileName().setText(QString());
    }
    updateMakeButton();
}

void iconEditor::makeIconWell_updatedFromFile(const kx::FileItem& file)
{
    makeFileName().setText(file.displayName());
    const std::optional<kx::DateTime> modified = file.modificationDate();
    QString when;
    if (modified) {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(modified->secondsSinceEpoch() * 1000.0));
        when = Tarnkit::relativeDate(*modified) + QStringLiteral(" at ") + QLocale::system().toString(moment.time(), QLocale::ShortFormat);
    }
    makeFileInfo().setText(QStringLiteral("Modified: ") + when + QStringLiteral("; ")
                           + Tarnkit::formatBytes(quint64(file.length()), QStringLiteral(".00")));

    // The well shows a thumbnail; the renderer draws the file itself, at its
    // full size. An image it cannot draw is refused now, with its reason,
    // rather than leave an empty canvas that Make Icon turns into a blank
    // icon. (An application's icon comes from the application, not a file.)
    const bool drawnFromFile = !file.isFolder();
    if (drawnFromFile) {
        if (const QString reason = tooLargeToDraw(file.nativePath()); !reason.isEmpty()) {
            refuseSourceImage(file, reason);
            return;
        }
    }
    const QString nothing = QStringLiteral("The image decodes to no picture that can be drawn: maybe this format "
                                           "isn't supported or the file is corrupt.");
    layerRenderer& renderer = makePreview();
    std::shared_ptr<LRLayer> existing = renderer.findViaIdentifier(kMainImage);
    if (auto image = std::dynamic_pointer_cast<LRLNSImage>(existing); image && sameSource(image->path, file)) {
        if (image->lastReadDate && modified && image->lastReadDate->totalSeconds() == modified->totalSeconds())
            return;
        image->reload();
        if (drawnFromFile && !drawsSomething(*image)) {
            refuseSourceImage(file, nothing);
            return;
        }
        renderer.Invalidate(false);
        return;
    }
    if (existing)
        renderer.remove(existing);
    auto layer = std::make_shared<LRLNSImage>();
    layer->identifier = kMainImage;
    layer->loadImage(file.nativePath());
    if (drawnFromFile && !drawsSomething(*layer)) {
        refuseSourceImage(file, nothing);
        return;
    }
    layer->displayName = file.displayName();
    renderer.item.push_back(layer);
    renderer.updateLayout();
    renderer.selectedLayer = layer;
    renderer.Invalidate(false);
}
