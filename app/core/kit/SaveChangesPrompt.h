// The question a window asks before it closes with unsaved changes, prepared
// the same way for every such window and handed back unshown: the ordinary
// form (Save, Don't Save, Cancel) or, for a document never kept, the form
// whose alternative to saving is deleting it (Save, Delete, Cancel).
#pragma once

#include "platform/core/MessageDialog.h"

#include <QString>

namespace kx::ui {
class Window;
}

namespace Tarnkit {

QString kDialogCaptionDoYouWantToSaveChangesMessage(const QString& language = {});
QString kDialogCaptionDoYouWantToSaveChangesExplaination(const QString& language = {});
QString kDialogCaptionDontSave(const QString& language = {});
QString kDialogCaptionAskToConfirmChangesUntitledTitle(const QString& language = {});
QString kDialogCaptionAskToConfirmChangesUntitled(const QString& language = {});
QString kCaptionDelete(const QString& language = {});
QString kDialogCaptionSave(const QString& language = {});
QString kDialogCaptionCancel(const QString& language = {});

// The window's title names the file; an empty type word is "document". The
// texts' "<fileName/>" is filled before "<type/>", each put in as it is.
kx::MessageDialog askToSaveChangesPrepareDialog(const kx::ui::Window& window, const QString& type, bool untitled);

} // namespace Tarnkit
