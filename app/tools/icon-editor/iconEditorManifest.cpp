// Applying a manifest, the parts after its layers: the source well loaded
// from the main image's file, and the template re-applied from the list.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/views/TWGridView.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/iconTemplateItem.h"
#include "app/tools/template-icons/layerRenderer.h"

bool iconEditor::loadManifestSource(QString& error)
{
    const std::shared_ptr<LRLayer> layer = makePreview().findViaIdentifier(QStringLiteral("mainImage"));
    // The well's events keep the layer in step with the file it loads.
    if (auto image = std::dynamic_pointer_cast<LRLCGImage>(layer))
        return makeIconWell().createFromFile(image->file, error);
    if (auto image = std::dynamic_pointer_cast<LRLNSImage>(layer))
        return makeIconWell().createFromFile(kx::FileItem(image->path), error);
    return true;
}

void iconEditor::applyManifestTemplate()
{
    const std::shared_ptr<LRLayer> layer = makePreview().findViaIdentifier(QStringLiteral("template"));
    if (!layer)
        return;
    QString path;
    if (std::dynamic_pointer_cast<LRLBigSurApplication2>(layer))
        path = QStringLiteral("macOSBS/applicationIcon.icns");
    else if (auto image = std::dynamic_pointer_cast<LRLNSImage>(layer))
        path = image->path;
    if (path.isEmpty())
        return;
    TWGridView& grid = templateList();
    for (std::int64_t i = 0; i < grid.count; ++i) {
        auto* item = dynamic_cast<iconTemplateItem*>(grid.item(i));
        if (!item || item->path() != path)
            continue;
        item->setSelected(true);
        templateItemClicked(*item);
    }
}
