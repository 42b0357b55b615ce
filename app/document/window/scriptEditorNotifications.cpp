// The window's one bus handler.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/start/splashScreen.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/core/Clock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QDateTime>
#include <QToolBar>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

void scriptEditorV4RG2::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (countBusyWork(name, value, sender))
        return;
    if (name != QLatin1String(kHandleDroppedFiles))
        return;
    std::vector<kx::FileItem> files;
    for (const kx::Variant& entry : value.toArray())
        if (entry.isFileItem())
            files.push_back(entry.toFileItem());
    handleDroppedFiles(files);
}

