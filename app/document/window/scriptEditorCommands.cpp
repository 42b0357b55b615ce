// The menu commands the window answers. Most hand the document to another
// window of the program, reached through the window registry; a registry
// entry nobody filled writes a line to the log and the command goes on.
#include "app/document/window/scriptEditorV4RG2.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/pages/advanced/advancedOptions.h"
#include "app/submission/accounts/ASAccount.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/SupportReports.h"

#include "platform/foundation/Url.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "platform/ui/interaction/SavePanel.h"

#include <algorithm>

namespace {

const QString kLocation = QStringLiteral("scriptEditorV4RG2.");

// The bundle identifier of the application that opens mail links, empty when
// there is none.
QString mailApplicationIdentifier()
{
    const auto placeholder = kx::ns::Url::URLWithString(QStringLiteral("mailto:someone@example.com"));
    const auto application = AppKit::Workspace::sharedWorkspace()->URLForApplicationToOpenURL(placeholder.get());
    if (!application)
        return {};
    const auto bundle = Foundation::Bundle::bundleWithURL(application.get());
    return bundle ? bundle->bundleIdentifier() : QString();
}

} // namespace

bool scriptEditorV4RG2::FileClose()
{
    // The closing path asks what it must (busy work, unsaved changes).
    Close();
    return true;
}

bool scriptEditorV4RG2::FileSave()
{
    performSave(false);
    return true;
}

bool scriptEditorV4RG2::FileSaveAs()
{
    performSave(true);
    return true;
}

// ---- property-list editors ----

void scriptEditorV4RG2::editDictionary(const char* handler, std::shared_ptr<Foundation::NSDictionary> dictionary,
                                       const QString& title, const QString& subtitle)
{
    if (!dictionary)
        return;
    const auto& edit = WindowRegistry::instance().propertyListEditor.edit;
    if (!edit) {
        Tarnkit::log(kLocation + QString::fromLatin1(handler) + QStringLiteral(" no property-list editor to open"));
        return;
    }
    // The editor works on the document's own dictionary, so its edits are
    // the document's.
    kx::ui::Window* editor = edit(std::move(dictionary));
    if (!editor)
        return;
    Tarnkit::title(*editor, title, subtitle);
    Tarnkit::showWhenReady(*editor);
}

bool scriptEditorV4RG2::EditEditInfoplist()
{
    if (mdocument)
        editDictionary("EditEditInfoplist", mdocument->infoPlist(), this->title(),
                       QStringLiteral("Information Property List"));
    return true;
}

bool scriptEditorV4RG2::EditEditEntitlements()
{
    if (mdocument)
        editDictionary("EditEditEntitlements", mdocument->entitlements(), QStringLiteral("Entitlements"), this->title());
    return true;
}

bool scriptEditorV4RG2::EditEditinheritedentitlements()
{
    if (mdocument)
        editDictionary("EditEditinheritedentitlements", mdocument->entitlementsInherited,
                       QStringLiteral("Inherited Entitlements"), this->title());
    return true;
}

bool scriptEditorV4RG2::EditDebuggingEntitlements()
{
    if (mdocument)
        editDictionary("EditDebuggingEntitlements", mdocument->entitlementsDebugging(),
                       QStringLiteral("Debugging Entitlements"), this->title());
    return true;
}

// ---- Finder, options, logs ----

bool scriptEditorV4RG2::FileShowinFinder()
{
    if (mdocument && !mdocument->file().isNull())
        Tarnkit::showInFinder(mdocument->file());
    return true;
}

bool scriptEditorV4RG2::EditAdvancedOptions()
{
    auto options = std::make_shared<advancedOptions>();
    options->setDocument(mdocument);
    options->ShowModalWithin(*this);
    return true;
}

bool scriptEditorV4RG2::viewWrappingLog()
{
    showLog();
    return true;
}

bool scriptEditorV4RG2::openDocumentLog(const char* handler, kx::FileItem file, const QString& title)
{
    if (file.isNull() || !file.exists())
        return true;
    const auto& open = WindowRegistry::instance().log.open;
    if (!open) {
        Tarnkit::log(kLocation + QString::fromLatin1(handler) + QStringLiteral(" no log window to open"));
        return true;
    }
    kx::ui::Window* viewer = open(file);
    if (!viewer)
        return true;
    if (!title.isEmpty())
        viewer->setTitle(title);
    Tarnkit::showWhenReady(*viewer);
    return true;
}

bool scriptEditorV4RG2::viewlastWrappingSessionLog()
{
    if (!mdocument)
        return false;
    return openDocumentLog("viewlastWrappingSessionLog", mdocument->logFilePreviousSession(),
                           QStringLiteral("\"") + this->title() + QStringLiteral("\" - Last Session Log"));
}

bool scriptEditorV4RG2::viewDebugLog()
{
    if (!mdocument)
        return false;
    // The log window keeps the title its file gives it.
    return openDocumentLog("viewDebugLog", mdocument->logFileDebugging(), {});
}

// ---- support request ----

bool scriptEditorV4RG2::HelpContactTarnwellforsupportorFeedback()
{
    // A document that was never saved has nothing to send along: the
    // application's general feedback mail answers instead.
    if (!mdocument || mdocument->file().isNull())
        return false;
    if (mailApplicationIdentifier().compare(QStringLiteral("com.apple.mail"), Qt::CaseInsensitive) == 0) {
        const auto& sheet = WindowRegistry::instance().supportRequest.sheet;
        if (sheet)
            sheet(*this, mdocument);
        else
            Tarnkit::log(kLocation + QStringLiteral("HelpContactTarnwellforsupportorFeedback no support request window"));
        return true;
    }
    // Another mail program (or none): a mail with the reports first, then
    // the window's log.
    Tarnkit::createEmailToVendor(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request"),
                                 log() ? log()->allData() : QString(), Tarnkit::infoPublisherSupportEmail(), true, false);
    return true;
}

// ---- inventory dump ----

bool scriptEditorV4RG2::EditDumpHalvaneLightDatabase()
{
    kx::ui::SavePanel panel;
    panel.allowedFileTypes = {QStringLiteral("com.rado.database.sqlite")};
    panel.nameFieldStringValue = this->title() + QStringLiteral(" HVL dump.sqlite");
    const kx::ui::PanelResult answer = kx::ui::Interaction::current()->runSavePanel(panel, widget());
    if (answer.response != kx::ui::ModalResponse::OK || answer.paths.isEmpty())
        return true;
    const kx::FileItem file(answer.paths.first());
    if (halvaneLight1().dumpToFile(file))
        Tarnkit::showInFinder(file);
    return true;
}

// ---- wrap, results, history ----

bool scriptEditorV4RG2::FileWrapApplication()
{
    performWrap(false);
    return true;
}

bool scriptEditorV4RG2::viewClearResults()
{
    // Rows of running work stay while it runs.
    if (!busyIndicator().isBusy())
        myProgressList().deleteAllItems();
    return true;
}

bool scriptEditorV4RG2::ViewNotarizationHistory()
{
    if (!mdocument || !mdocument->submission())
        return true;
    const QString identifier = mdocument->submission()->appleAccountID();
    const std::shared_ptr<ASAccount> account = ASAccount::findAccountViaID(identifier);
    if (!account) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to find the Apple Submission Account \"") + identifier
                                 + QStringLiteral("\"."),
                             QStringLiteral("Please check the Kestrix preferences Accounts Page to see if this account "
                                            "still exists."),
                             kLocation + QStringLiteral("ViewNotarizationHistory"));
        return true;
    }
    WindowRegistry& registry = WindowRegistry::instance();
    if (registry.history.accountOf) {
        // The back-most window showing the account comes to the front.
        QList<kx::ui::Window*> windows = kx::ui::Window::windowsFrontToBack();
        std::reverse(windows.begin(), windows.end());
        for (kx::ui::Window* window : windows) {
            if (window && window != this && !account->ID.isEmpty() && registry.history.accountOf(*window) == account->ID) {
                window->Show();
                return true;
            }
        }
    }
    if (registry.history.open)
        registry.history.open(account);
    else
        Tarnkit::log(kLocation + QStringLiteral("ViewNotarizationHistory no notarization history window"));
    return true;
}
