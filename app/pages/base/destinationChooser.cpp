/*
 * Both entry points build a folder-only panel and hand it to one shared routine, differing only in
 * the prompt and start folder they set. That routine runs the panel, checks the chosen folder,
 * asks about concerns when the check calls for it, and only then changes the field. Each way of
 * cancelling returns before that change, so true means the field was set.
 */
#include "app/pages/base/destinationChooser.h"

#include "app/pages/base/controlsHolder.h"

#include "app/controls/small/pathField.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/sharedStrings.h"

#include "platform/core/FileItem.h"
#include "platform/core/MessageDialog.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

#include <QDir>
#include <QFileInfo>

namespace destinationChooser {

namespace {

kx::ui::OpenPanel folderPanel()
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    return panel;
}

bool chooseIn(const kx::ui::OpenPanel& panel, controlsHolder& page, pathField& field)
{
    kx::ui::Window* window = page.trueWindow();
    QWidget* parent = window ? window->widget() : nullptr;

    const kx::ui::PanelResult chosen = kx::ui::Interaction::current()->runOpenPanel(panel, parent);
    // An OK with no path counts as a cancel, which keeps first() below from running on an empty
    // list.
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return false;

    const kx::FileItem folder(chosen.paths.first());
    QString findings;
    const int level = sharedStrings::destinationCheck(folder, findings);
    const QString name = folder.name();
    // Only levels 1 and 2 ask the user. At other levels the folder is taken without a question,
    // and findings still goes to the log line.
    if (level == 1 || level == 2) {
        kx::MessageDialog dialog;
        dialog.message = QStringLiteral("Checked the folder \"%1\" and have some concerns.").arg(name);
        dialog.explanation = QStringLiteral("These concerns may or may not cause problems with wrapping. If problems "
                                            "occur, please choose a different location. ")
            + findings;
        dialog.actionButton = {QStringLiteral("Use \"%1\"").arg(name), true};
        dialog.cancelButton.visible = true;
        if (kx::ui::Interaction::current()->showMessageDialog(dialog, parent) == kx::MessageDialog::Button::Cancel)
            return false;
    }

    field.nativePath(folder.nativePath());
    // A page outside a document window gets no log line, but the choice still counts. arg()
    // applies to the literal alone, so percent signs in findings are left untouched.
    if (ShellDocumentWindow* documentWindow = page.scriptEditor())
        documentWindow->logAppend(QStringLiteral("checked destination: \"%1\" with ").arg(name) + findings);
    return true;
}

} // namespace

bool choose(controlsHolder& page, pathField& field, const QString& storedPath)
{
    kx::ui::OpenPanel panel = folderPanel();
    panel.prompt = QStringLiteral("Select");
    const QFileInfo stored(storedPath);
    // The && binds tighter than the ?:, so both tests guard storedPath: an empty path, a missing
    // folder or a path to a plain file all start the panel in the home folder.
    panel.directory = !storedPath.isEmpty() && stored.isDir() ? storedPath : QDir::homePath();
    return chooseIn(panel, page, field);
}

bool chooseInSystemPanel(controlsHolder& page, pathField& field)
{
    return chooseIn(folderPanel(), page, field);
}

} // namespace destinationChooser
