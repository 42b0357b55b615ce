// The Process pull-down's handlers, which hand its events to the menus part
// (documentProcessMenu.cpp), and the small handlers that keep the toolbar and
// the busy display in step.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentMenus.h"

#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/window/scriptEditorToolbar.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentCertificate.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/foundation/NativeObject.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QApplication>

// Links control events to the parts that answer them and turns busy work into what the window
// shows. The pull-down's events go straight to m_menus. Inventory reads and checking threads
// register tasks with busyIndicator, and busyIndicator_updated translates its state into the
// visibility of two controls.
void scriptEditorV4RG2::tbWrapButton_Open(TWPopupMenu& popup)
{
    m_menus->processOpened(popup);
}

bool scriptEditorV4RG2::tbWrapButton_MouseDown(int x, int y)
{
    // The position is not used: the answer to a press is the same wherever on the button it lands.
    Q_UNUSED(x)
    Q_UNUSED(y)
    return m_menus->processPressed();
}

void scriptEditorV4RG2::tbWrapButton_Change(kx::ui::Control& control)
{
    m_menus->processChosen(control);
}

// ---- the inventory reader, the toolbar, the concealer and the busy display ----

void scriptEditorV4RG2::halvaneLight1_startedRead(halvaneLight&)
{
    // Needs its counterpart in halvaneLight1_completedRead; a start without a completion would
    // leave the background task registered.
    busyIndicator().backgroundTaskAdd();
}

void scriptEditorV4RG2::halvaneLight1_completedRead(halvaneLight& reader)
{
    // The task is removed before the message goes out, so the read has already been taken off the
    // indicator when the completion is announced. The reader travels as the value and this window
    // as the sender, which lets a receiver tell whose inventory is ready.
    busyIndicator().backgroundTaskRemove();
    twNotificationCenter::send(QString::fromLatin1(kInventoryCompleted), kx::Variant::fromGuardedObject(reader.guard()),
                               kx::Variant::fromGuardedObject(guard()));
}

void scriptEditorV4RG2::scriptEditorToolbar1_Open(scriptEditorToolbar&)
{
    // The same test as in Event_Open: while the wheel is visible the toolbar is left as it is.
    if (!tbProgressWheel().visible())
        configureToolbar();
}

void scriptEditorV4RG2::TWWC_updated(TWWallpaperConcealer& concealer)
{
    partialToolbar().toolbarBackgroundNSColor(concealer.preferredToolbarNSColor);
}

void scriptEditorV4RG2::busyIndicator_updated(taskProgress& indicator)
{
    progressIndicator().setVisible(indicator.isBusy());
    // Narrower than the line above: it asks for user tasks, which countBusyWork adds, while
    // inventory reads are added as background tasks.
    rowProgress().setVisible(indicator.hasUserTasks());
}

bool scriptEditorV4RG2::countBusyWork(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name != kx4CheckingThread::kItemIsBusy)
        return false;
    // The string sent as the value is handed over as the completion notification for the new user
    // task.
    if (value.kind() == kx::Variant::String && sender.toObject<kx4CheckingThread>())
        busyIndicator().userTaskAddWithCompletionNotification(value.toString());
    // True means the name matched, not that a task was added: a message with a non-string value or
    // another kind of sender adds nothing, yet notificationReceived still stops there.
    return true;
}
