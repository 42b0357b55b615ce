// The question a window asks before it closes with unsaved changes, prepared
// the same way for every such window and handed back unshown: the ordinary
// form (Save, Don't Save, Cancel) or, for a document never kept, the form
// whose alternative to saving is deleting it (Save, Delete, Cancel). Beside
// it, the close steps the document windows share: asking it and acting on
// the answer, and fading out before the close goes through.
#pragma once

#include "platform/core/MessageDialog.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <functional>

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

// Asks that question over `window` and acts on the answer: Save calls `save`
// (true when it saved), Don't Save and Delete go on, Cancel stays. True when
// the window is to stay open: Cancel, a failed save, or no one to answer.
bool askToSaveChangesBeforeClose(kx::ui::Window& window, const QString& type, bool untitled,
                                 const std::function<bool()>& save);

// The last step of a window's CancelClose when it fades out: unless the
// program is quitting or the animation declines, the window is marked
// unchanged, the fade starts and the close is refused for now (true); the
// fade's end closes the window again, and that close finds it unchanged and
// the fade done, and goes through. `Animation` is the window's close
// animation (shouldAnimate, animate).
template <typename Animation>
bool fadeOutBeforeClose(kx::ui::Window& window, Animation& animation, bool appQuitting)
{
    if (appQuitting || !animation.shouldAnimate())
        return false;
    window.setContentsChanged(false);
    animation.animate();
    return true;
}

} // namespace Tarnkit
