// The interaction service of the fuzz targets whose readers may ask the user:
// nothing is shown, every alert is counted and answered with `alertResponse`
// (Cancel unless a target says otherwise), panels are cancelled. It replaces the
// service's installation point too (FuzzInteraction.cpp), so a target links
// no widget code.
#pragma once

#include "platform/ui/interaction/Interaction.h"

namespace kxfuzz {

class FuzzInteraction : public kx::ui::Interaction {
public:
    // Installs a new one as the current service.
    static std::shared_ptr<FuzzInteraction> install();

    int alertResponse = kx::ui::ModalResponse::Cancel;
    int alertsAsked = 0;

    kx::MessageDialog::Button showMessageDialog(const kx::MessageDialog&, QWidget*) override;
    kx::ui::AlertResult runAlert(const kx::ui::Alert&, QWidget*) override;
    void beginAlert(const kx::ui::Alert&, QWidget*, AlertCompletion) override;
    kx::ui::PanelResult runOpenPanel(const kx::ui::OpenPanel&, QWidget*) override;
    void beginOpenPanel(const kx::ui::OpenPanel&, QWidget*, PanelCompletion) override;
    kx::ui::PanelResult runSavePanel(const kx::ui::SavePanel&, QWidget*) override;
    void beginSavePanel(const kx::ui::SavePanel&, QWidget*, PanelCompletion) override;
    QAction* popUpMenu(QMenu*, QWidget*, QPoint, QAction*) override { return nullptr; }
    QAction* popUpContextMenu(QMenu*, QWidget*, QPoint) override { return nullptr; }
    Qt::DropAction startDrag(QWidget*, QMimeData* data, Qt::DropActions, Qt::DropAction, const QPixmap&,
                             QPoint) override;
    void runModal(QWidget*) override {}
};

} // namespace kxfuzz
