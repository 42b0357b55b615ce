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

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Slider.h"

#include <QDateTime>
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

} // namespace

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

    layerRenderer& renderer = makePreview();
    std::shared_ptr<LRLayer> existing = renderer.findViaIdentifier(kMainImage);
    if (auto image = std::dynamic_pointer_cast<LRLNSImage>(existing); image && sameSource(image->path, file)) {
        if (image->lastReadDate && modified && image->lastReadDate->totalSeconds() == modified->totalSeconds())
            return;
        image->reload();
        renderer.Invalidate(false);
        return;
    }
    if (existing)
        renderer.remove(existing);
    auto layer = std::make_shared<LRLNSImage>();
    layer->identifier = kMainImage;
    layer->loadImage(file.nativePath());
    layer->displayName = file.displayName();
    renderer.item.push_back(layer);
    renderer.updateLayout();
    renderer.selectedLayer = layer;
    renderer.Invalidate(false);
}
