// The well's "Export..." sheet and its completion.
#include "app/tools/icon-views/IconContainer.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/appkit/NSSavePanelAccessoryView.h"
#include "app/tools/icon-views/ImageExport.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"

void IconContainer::showExportPanel()
{
    const std::shared_ptr<NSSavePanel2019> panel = ImageExport::makeExportPanel(identifier);
    // Placed in the well so that its controls exist.
    panel->setAccessoryView(*addControl(ImageExport::makeOptionsView()));
    std::weak_ptr<kx::ui::Control> alive = guard();
    panel->showWithin(*this, [this, alive](const kx::FileItem& file, const std::shared_ptr<NSSavePanel2019>& shown) {
        if (!alive.expired() && shown)
            exportPanelCompleted(file, *shown);
    });
}

void IconContainer::exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel)
{
    const ImageRef image = mimage;
    ImageExport::exportPanelCompleted(file, panel, image ? static_cast<const CoreGraphics::Image*>(image->ptrValue()) : nullptr,
                                      QStringLiteral("IconContainer.exportPanelCompleted"));
    // The options view was placed in the well for this one export only.
    if (NSSavePanelAccessoryView* options = panel.accessoryView(); options && options->parent() == this)
        options->Close();
}
