// The well's "Export..." sheet and its completion.
#include "app/tools/icon-views/IconContainer.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/appkit/NSSavePanelAccessoryView.h"
#include "app/tools/icon-views/ImageExport.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"

void IconContainer::showExportPanel()
{
    auto panel = std::make_shared<NSSavePanel2019>();
    panel->setTitle(QStringLiteral("Export as an Image"));
    panel->setActionButtonCaption(QStringLiteral("Export"));
    panel->setCanCreateDirectories(true);
    panel->setCanSelectHiddenExtension(true);
    panel->setShowsTagField(true);
    panel->setSuggestedFileName(QStringLiteral("icon (") + identifier + QStringLiteral(").jpg"));
    panel->allowedFileTypes({QStringLiteral("jpg")});
    // Placed out of sight in the well so that its controls exist.
    auto options = std::make_unique<QeltImageExportPanel>();
    options->setFrame(0, -QeltImageExportPanel::kHeight, QeltImageExportPanel::kWidth, QeltImageExportPanel::kHeight);
    QeltImageExportPanel* view = addControl(std::move(options));
    panel->setAccessoryView(*view);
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
