// The busy count of the window's jobs and checks (the Process pull-down is
// the menus part's, documentMenusPullDown.cpp).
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

// Handles one kind of notification, told apart by `name`. The result says whether the name was
// recognised, not whether a task was added; false means that the notification was left untouched.
bool scriptEditorV4RG2::countBusyWork(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name != kx4CheckingThread::kItemIsBusy)
        return false;
    // Both tests are needed: the value must be a string, as its text is passed on as the task, and
    // the sender must convert to a kx4CheckingThread. Nothing here takes the task off again.
    if (value.kind() == kx::Variant::String && sender.toObject<kx4CheckingThread>())
        controls().busyIndicator().userTaskAddWithCompletionNotification(value.toString());
    // A busy notification that failed the test above also counts as handled, without changing the
    // indicator.
    return true;
}
