// The interaction service on Qt's widgets: message dialogs and alerts are
// non-native message boxes, panels Qt's own file dialog (PanelDialog), menus
// QMenu, drags QDrag. A question with a parent is window-modal on the
// parent's window (a sheet); without one it is application-modal.
#pragma once

#include "platform/ui/interaction/Interaction.h"

class QMessageBox;

namespace kx::ui {

class WidgetInteraction : public Interaction {
public:
    MessageDialog::Button showMessageDialog(const MessageDialog& dialog, QWidget* parent) override;
    AuthorizationResult requestAuthorization(const QString& prompt, QWidget* parent) override;

    AlertResult runAlert(const Alert& alert, QWidget* parent) override;
    void beginAlert(const Alert& alert, QWidget* parent, AlertCompletion completion) override;

    PanelResult runOpenPanel(const OpenPanel& panel, QWidget* parent) override;
    void beginOpenPanel(const OpenPanel& panel, QWidget* parent, PanelCompletion completion) override;
    PanelResult runSavePanel(const SavePanel& panel, QWidget* parent) override;
    void beginSavePanel(const SavePanel& panel, QWidget* parent, PanelCompletion completion) override;

    QAction* popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned = nullptr) override;
    QAction* popUpContextMenu(QMenu* menu, QWidget* view, QPoint location) override;

    Qt::DropAction startDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed,
                             Qt::DropAction preferred, const QPixmap& image = {}, QPoint hotSpot = {}) override;

    void runModal(QWidget* window) override;
};

} // namespace kx::ui
