/*
 * Ties a document window's menu items to code, decides before a menu shows which of them are on,
 * and carries the commands out. bindHandlers maps item names to members here or on the owned
 * documentFileCommands; enableItems then sets the items from the document, the busy indicator and
 * the Option key. Commands that need the document ask the document source for it when they run.
 * Work goes on to the saving part, the run launcher, the host window or windows opened through
 * WindowRegistry, and the bool each command returns says whether it was handled here.
 */
#include "app/document/window/documentMenus.h"

#include "app/document/pagebuild/documentPageHost.h"
#include "app/document/window/documentBarItems.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/documentSaving.h"

#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentFileCommands.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/documentPageStack.h"
#include "app/document/window/documentProgressPane.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/document/window/helpPages.h"
#include "app/pages/advanced/advancedOptions.h"
#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/submission/accounts/ASAccount.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/rows/progressRow.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/SupportReports.h"

#include "platform/foundation/Url.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"

#include <algorithm>

namespace {

// Prefix for the origin given in log lines and error boxes; the handler's name is appended, as in
// "scriptEditorV4RG2.EditEditInfoplist no property-list editor to open".
const QString kMenusLocation = QStringLiteral("scriptEditorV4RG2.");

// The bundle identifier of the application that opens mail links, empty when
// there is none.
QString mailApplicationIdentifier()
{
    // No mail is made from this URL: it only serves to ask the workspace which application opens
    // the mailto scheme.
    const auto placeholder = kx::ns::Url::URLWithString(QStringLiteral("mailto:someone@example.com"));
    const auto application = AppKit::Workspace::sharedWorkspace()->URLForApplicationToOpenURL(placeholder.get());
    if (!application)
        return {};
    const auto bundle = Foundation::Bundle::bundleWithURL(application.get());
    // An application without a readable bundle gives the same empty string as no application at
    // all, so the caller needs one comparison only.
    return bundle ? bundle->bundleIdentifier() : QString();
}

} // namespace

// `document` is moved into m_document, so the file commands are built from m_document and not from
// the emptied parameter. That works because m_document is declared before m_fileCommands, and
// members are initialized in declaration order. host.window() is called here already, so the host
// must be able to give its window by then. The other parts are kept as references and must outlive
// this object.
documentMenus::documentMenus(documentControls& controls, documentSource document, documentSaving& saving,
                             documentPageStack& pages, documentProgressPane& pane, documentRunLauncher& launcher,
                             documentMenusHost& host, documentFileCommands::windowMaker makeWindow)
    : m_controls(controls), m_document(std::move(document)), m_host(host), m_saving(saving), m_pages(pages),
      m_pane(pane), m_launcher(launcher),
      m_fileCommands(std::make_unique<documentFileCommands>(m_document, saving, host.window(), std::move(makeWindow)))
{
}

documentMenus::~documentMenus() = default;

// Nothing is cached: each call asks the source again and may give null, so the commands test the
// result before they dereference it.
std::shared_ptr<kestrixDocument> documentMenus::document() const
{
    return m_document();
}

// ---- bindings ----

void documentMenus::bindHandlers()
{
    // A command of the menus, or one of the file commands on the package.
    using command = bool (documentMenus::*)();
    using fileCommand = bool (documentFileCommands::*)();
    // One row of the table. Exactly one of the two member pointers is set: a two-value row leaves
    // `file` null, and a row for a file command passes nullptr for `own`. A row with neither would
    // bind a null member pointer that is called when the item is chosen.
    struct binding {
        const char* name;
        command own;
        fileCommand file = nullptr;
    };
    // The bar matches names without regard to letter case: `viewWrappingLog`
    // answers the item ViewWrappingLog.
    static const binding bindings[] = {
        {"FileClose", &documentMenus::FileClose},
        {"FileSave", &documentMenus::FileSave},
        {"FileSaveAs", &documentMenus::FileSaveAs},
        {"EditEditEntitlements", &documentMenus::EditEditEntitlements},
        {"EditEditInfoplist", &documentMenus::EditEditInfoplist},
        {"EditEditinheritedentitlements", &documentMenus::EditEditinheritedentitlements},
        {"FileShowinFinder", &documentMenus::FileShowinFinder},
        {"EditAdvancedOptions", &documentMenus::EditAdvancedOptions},
        {"viewWrappingLog", &documentMenus::viewWrappingLog},
        {"EditDebuggingEntitlements", &documentMenus::EditDebuggingEntitlements},
        {"viewlastWrappingSessionLog", &documentMenus::viewlastWrappingSessionLog},
        {"viewDebugLog", &documentMenus::viewDebugLog},
        {"HelpContactTarnwellforsupportorFeedback", &documentMenus::HelpContactTarnwellforsupportorFeedback},
        {"FileMovefileto", nullptr, &documentFileCommands::FileMovefileto},
        {"FileRename", nullptr, &documentFileCommands::FileRename},
        {"fileDuplicate", nullptr, &documentFileCommands::fileDuplicate},
        {"EditDumpHalvaneLightDatabase", &documentMenus::EditDumpHalvaneLightDatabase},
        {"FileWrapApplication", &documentMenus::FileWrapApplication},
        {"viewClearResults", &documentMenus::viewClearResults},
        {"ViewNotarizationHistory", &documentMenus::ViewNotarizationHistory},
    };
    for (const binding& entry : bindings) {
        const QString name = QString::fromLatin1(entry.name);
        if (const command own = entry.own) {
            // The lambda keeps a raw `this`, so these menus must live as long as the window can
            // still call its handlers. The item itself is not needed, and the command's bool goes
            // back to the bar unchanged, which is how a false reaches the application's handler.
            m_host.window().menuHandlers().add(name, [this, own](kx::ui::MenuItem&) { return (this->*own)(); });
            continue;
        }
        const fileCommand handler = entry.file;
        // The file commands are made in the constructor, so the pointer is there at binding. The
        // lambda holds it without owning it, under the same lifetime rule as `this` above.
        documentFileCommands* commands = m_fileCommands.get();
        m_host.window().menuHandlers().add(name, [commands, handler](kx::ui::MenuItem&) { return (commands->*handler)(); });
    }
}

// ---- help ----

void documentMenus::helpPressed()
{
    if (kx::ui::InputState::optionKey()) {
        const bool dark = Tarnkit::isDark(m_host.window());
        // Dark goes to Aqua. Light goes to DarkAqua from Mojave on, the first system that has that
        // appearance, and to VibrantDark before it.
        m_host.window().setAppearanceName(dark ? QStringLiteral("NSAppearanceNameAqua")
                                        : (Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                                   : QStringLiteral("NSAppearanceNameVibrantDark")));
        m_controls.TWWC().update();
        m_host.window().Refresh();
        return;
    }
    // -1 means no tab: it stays when the static panel is not a cGroupBundleMods2 or has no inner
    // panel yet. The cast gives null for another kind of panel and for no panel, so one test
    // covers both.
    int tab = -1;
    if (auto* contents = dynamic_cast<cGroupBundleMods2*>(m_pages.staticPanel()); contents && contents->thePanel())
        tab = contents->thePanel()->value();
    const helpPages::choice choice = helpPages::forWindow(m_host.mode(), m_pages.mcurrentPage(), tab);
    // Some combinations of mode, page and tab have no help; the button then does nothing.
    if (choice.what == helpPages::choice::nothing)
        return;
    // An empty page is the help home.
    WindowRegistry::showHelpPage(QStringLiteral("scriptEditorV4RG2.tbHelpButton_Action"), choice.path,
                                 choice.what == helpPages::choice::home ? QStringLiteral("the help home") : QString());
}

// ---- closing and saving ----

bool documentMenus::FileClose()
{
    // The closing path asks what it must (busy work, unsaved changes).
    m_host.window().Close();
    // True whatever came of Close(): the command was answered here, so the application's handler
    // of the same name must not run as well.
    return true;
}

bool documentMenus::FileSave()
{
    // The flag is all that separates the two save commands: false for Save, true for Save As.
    m_saving.performSave(false);
    return true;
}

bool documentMenus::FileSaveAs()
{
    m_saving.performSave(true);
    return true;
}

// ---- enabling ----

namespace {

// Takes null, so the rules below can pass an item the bar does not have. It only ever switches on;
// no rule here uses it to switch an item off.
void enableItem(kx::ui::MenuItem* item)
{
    if (item)
        item->setEnabled(true);
}

// Whether a row of the list shows an archive resumed from its record at start
// whose check has not ended yet.
bool resumedChecksWait(TWStackView& list)
{
    for (std::int64_t index = 0; index < list.count; ++index) {
        // Rows of another class, and progress rows whose item is not an archive, come out as null
        // and are skipped.
        const auto* row = dynamic_cast<const progressRow*>(list.item(index));
        const auto archive = row ? std::dynamic_pointer_cast<kxdProgressArchive>(row->item()) : nullptr;
        if (!archive || !archive->resumedFromRecord)
            continue;
        const qint64 task = archive->currentTask();
        // Whatever is not one of the three final states counts as waiting, and one such archive
        // settles the answer. With two resumed archives, one completed and one still in another
        // state, the result is true.
        if (task != kxdProgressItem::completed && task != kxdProgressItem::error && task != kxdProgressItem::cancelled)
            return true;
    }
    return false;
}

// Writes only when the text differs, so a refresh that changes nothing leaves the item untouched.
void captionItem(kx::ui::MenuItem* item, const QString& text)
{
    if (item && item->Text() != text)
        item->setText(text);
}

} // namespace

void documentMenus::enableItems()
{
    // The rules read the document, the window and the keyboard afresh; they
    // enable and caption, the bar has already disabled what is not automatic.
    // Without a document only the dump and the log can be enabled.
    const documentBarItems items(m_host.window().menuBar());
    // Held for the whole pass, so that every rule below judges the same document and it cannot be
    // destroyed in between.
    const std::shared_ptr<kestrixDocument> document = m_document();

    // A null file means the document was never saved, so there is nothing to reveal. The caption
    // is set in either case, since a disabled item is still read.
    if (document && !document->file().isNull())
        enableItem(items.FileShowinFinder());
    captionItem(items.FileShowinFinder(), sharedStrings::kCaptionShowInFinder());

    // Outside an editing window the rows of the else branch stay off even if a document exists.
    if (!m_host.editsDocument()) {
        captionItem(items.ViewWrappingLog(), QStringLiteral("Log"));
    } else {
        captionItem(items.ViewWrappingLog(), QStringLiteral("Current Wrapping Log"));
        if (document) {
            // The two file probes of a refresh: a known path is not enough.
            const kx::FileItem previous = document->logFilePreviousSession();
            if (!previous.isNull() && previous.exists())
                enableItem(items.ViewLastWrappingSessionLog());
            const kx::FileItem debug = document->logFileDebugging();
            if (!debug.isNull() && debug.exists())
                enableItem(items.ViewDebugLog());
            // These need a document but not a saved one: for a document without a package, Move To
            // and Rename lead to the save panel.
            for (kx::ui::MenuItem* item :
                 {items.FileRename(), items.FileDuplicate(), items.FileMovefileto(), items.FileSave(), items.FileSaveAs(),
                  items.EditAdvancedOptions(), items.EditDebuggingEntitlements(), items.EditEditEntitlements(),
                  items.EditEditInfoplist(), items.EditEditinheritedentitlements()})
                enableItem(item);
            // Whether the account still exists is the command's question.
            if (document->submission() && !document->submission()->appleAccountID().isEmpty())
                enableItem(items.ViewNotarizationHistory());
            // viewClearResults makes the same test again when it runs, because work may have begun
            // since the menu was prepared.
            if (!m_controls.busyIndicator().isBusy())
                enableItem(items.ViewClearResults());
        }
    }

    // The dump is there only with Option held. The bar enables it by itself
    // (the window answers its name), so here it is enabled exactly while the
    // reader holds a database: without one there is nothing to dump.
    if (kx::ui::MenuItem* dump = items.EditDumpHalvaneLightDatabase()) {
        // Read once, so that the item's visibility and its enabled state agree within one pass.
        const bool option = kx::ui::InputState::optionKey();
        dump->setVisible(option);
        if (option)
            dump->setEnabled(m_controls.halvaneLight1().database() != nullptr);
    }

    // A wrap asked for while a run is busy would not start: off, as the
    // Process pull-down's row is, and its tip says what it waits for (the
    // bar is shared: a tip of another window's goes).
    if (document && document->sourceApp && !m_controls.busyIndicator().isBusy())
        enableItem(items.FileWrapApplication());
    if (kx::ui::MenuItem* wrapItem = items.FileWrapApplication()) {
        QString tip;
        // There is a tip only when being busy is the reason: without a source application the item
        // is off and the tip stays empty. If a resumed check waits while another run is busy too,
        // the tip speaks of the notary's verdict.
        if (document && document->sourceApp && m_controls.busyIndicator().isBusy())
            tip = resumedChecksWait(m_controls.myProgressList())
                      ? QStringLiteral("Wrap Application is off while the notary's verdict is awaited for archives "
                                       "sent before Kestrix last ended (see Results); it is on again once their "
                                       "checks end.")
                      : QStringLiteral("Wrap Application is off while this window's run is busy; it is on again once "
                                       "the run ends.");
        if (wrapItem->toolTip() != tip)
            wrapItem->setToolTip(tip);
    }

    // Stands outside the mode test on purpose of the rule: any window whose pane has a log with
    // data gets the item, with or without a document.
    if (m_pane.log() && m_pane.log()->hasData())
        enableItem(items.ViewWrappingLog());
}

// ---- property-list editors ----

void documentMenus::editDictionary(const char* handler, std::shared_ptr<Foundation::NSDictionary> dictionary,
                                   const QString& title, const QString& subtitle)
{
    // No dictionary, no editor: the command ends silently and still counts as handled by its
    // caller.
    if (!dictionary)
        return;
    const auto& edit = WindowRegistry::instance().propertyListEditor.edit;
    if (!edit) {
        Tarnkit::log(kMenusLocation + QString::fromLatin1(handler) + QStringLiteral(" no property-list editor to open"));
        return;
    }
    // The editor works on the document's own dictionary, so its edits are
    // the document's, also those it closes with unsaved.
    const std::weak_ptr<kx::ui::Window> guarded = m_host.window().guard();
    // The editor may outlive this window, so its callback captures neither `this` nor a window
    // pointer it would trust blindly. The weak guard is locked first, and `owner` is used only if
    // the window still exists and is not closed; this relies on the host living as long as its
    // window.
    documentMenusHost* owner = &m_host;
    kx::ui::Window* editor = edit(std::move(dictionary), [guarded, owner] {
        if (const std::shared_ptr<kx::ui::Window> window = guarded.lock(); window && !window->isClosed())
            owner->takeDictionaryEdit();
    });
    if (!editor)
        return;
    // Titled before it is shown, so that it does not appear under another title first.
    Tarnkit::title(*editor, title, subtitle);
    Tarnkit::showWhenReady(*editor);
}

bool documentMenus::EditEditInfoplist()
{
    // Here the window's title is the main title and the kind of list the subtitle; the three
    // entitlement editors below have them the other way round.
    if (document())
        editDictionary("EditEditInfoplist", document()->infoPlist(), m_host.window().title(),
                       QStringLiteral("Information Property List"));
    return true;
}

bool documentMenus::EditEditEntitlements()
{
    if (document())
        editDictionary("EditEditEntitlements", document()->entitlements(), QStringLiteral("Entitlements"), m_host.window().title());
    return true;
}

bool documentMenus::EditEditinheritedentitlements()
{
    if (document())
        editDictionary("EditEditinheritedentitlements", document()->entitlementsInherited,
                       QStringLiteral("Inherited Entitlements"), m_host.window().title());
    return true;
}

bool documentMenus::EditDebuggingEntitlements()
{
    if (document())
        editDictionary("EditDebuggingEntitlements", document()->entitlementsDebugging(),
                       QStringLiteral("Debugging Entitlements"), m_host.window().title());
    return true;
}

// ---- Finder, options, logs ----

bool documentMenus::FileShowinFinder()
{
    // A document without a file is passed over and the command still returns true, so nothing else
    // answers for it.
    if (document() && !document()->file().isNull())
        Tarnkit::showInFinder(document()->file());
    return true;
}

bool documentMenus::EditAdvancedOptions()
{
    auto options = std::make_shared<advancedOptions>();
    // Handed over before the panel is shown. enableItems switches this item on only when there is
    // a document.
    options->setDocument(document());
    options->ShowModalWithin(m_host.window());
    return true;
}

bool documentMenus::viewWrappingLog()
{
    // The running session's log belongs to the window itself, so the host shows it; the two
    // commands on older or debug logs open a separate window on a file.
    m_host.showLog();
    return true;
}

bool documentMenus::openDocumentLog(const char* handler, kx::FileItem file, const QString& title)
{
    // Probed again although enableItems did so: the file may have gone since the menu was
    // prepared. A missing file is no error, and the command simply ends as handled.
    if (file.isNull() || !file.exists())
        return true;
    const auto& open = WindowRegistry::instance().log.open;
    if (!open) {
        Tarnkit::log(kMenusLocation + QString::fromLatin1(handler) + QStringLiteral(" no log window to open"));
        return true;
    }
    kx::ui::Window* viewer = open(file);
    if (!viewer)
        return true;
    // An empty title is the caller's way to keep the one the log window chose. Any other replaces
    // it, after opening and before the window is shown.
    if (!title.isEmpty())
        viewer->setTitle(title);
    Tarnkit::showWhenReady(*viewer);
    return true;
}

bool documentMenus::viewlastWrappingSessionLog()
{
    // Without a document the answer is false, so the application's handler of this name gets its
    // turn. A document whose log is missing gives true instead. For a window titled Demo the
    // viewer is named "Demo" - Last Session Log, quotes included.
    if (!document())
        return false;
    return openDocumentLog("viewlastWrappingSessionLog", document()->logFilePreviousSession(),
                           QStringLiteral("\"") + m_host.window().title() + QStringLiteral("\" - Last Session Log"));
}

bool documentMenus::viewDebugLog()
{
    if (!document())
        return false;
    // The log window keeps the title its file gives it.
    return openDocumentLog("viewDebugLog", document()->logFileDebugging(), {});
}

// ---- support request ----

bool documentMenus::HelpContactTarnwellforsupportorFeedback()
{
    // A document that was never saved has nothing to send along: the
    // application's general feedback mail answers instead.
    if (!document() || document()->file().isNull())
        return false;
    // Apple Mail gets the support request sheet. An empty identifier, when no mail application was
    // found, does not match and takes the path of the other mail programs below. If no sheet is
    // registered the command only logs that and ends; it does not fall through to the mail.
    if (mailApplicationIdentifier().compare(QStringLiteral("com.apple.mail"), Qt::CaseInsensitive) == 0) {
        const auto& sheet = WindowRegistry::instance().supportRequest.sheet;
        if (sheet)
            sheet(m_host.window(), document());
        else
            Tarnkit::log(kMenusLocation + QStringLiteral("HelpContactTarnwellforsupportorFeedback no support request window"));
        return true;
    }
    // Another mail program (or none): a mail with the reports first, then
    // the window's log.
    Tarnkit::createEmailToVendor(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request"),
                                 m_pane.log() ? m_pane.log()->allData() : QString(),
                                 Tarnkit::infoPublisherSupportEmail(), true, false);
    return true;
}

// ---- inventory dump ----

bool documentMenus::EditDumpHalvaneLightDatabase()
{
    kx::ui::SavePanel panel;
    panel.allowedFileTypes = {QStringLiteral("com.rado.database.sqlite")};
    // Only a suggestion in the panel: a window titled Demo proposes "Demo HVL dump.sqlite".
    panel.nameFieldStringValue = m_host.window().title() + QStringLiteral(" HVL dump.sqlite");
    const kx::ui::PanelResult answer = kx::ui::Interaction::current()->runSavePanel(panel, m_host.window().widget());
    // Both are tested because the first path is taken next, and taking it from an empty list is
    // not allowed.
    if (answer.response != kx::ui::ModalResponse::OK || answer.paths.isEmpty())
        return true;
    const kx::FileItem file(answer.paths.first());
    // Finder is opened only once the dump reports success, so it is not sent to a file that was
    // not written.
    if (m_controls.halvaneLight1().dumpToFile(file))
        Tarnkit::showInFinder(file);
    return true;
}

// ---- wrap, results, history ----

bool documentMenus::FileWrapApplication()
{
    // False asks for the packing chain after the wrap as well.
    wrap(false);
    return true;
}

void documentMenus::wrap(bool wrapOnly)
{
    // The helper reads the document from its package: saved first.
    m_saving.saveBeforeRun();
    m_launcher.runs().performWrap(wrapOnly);
}

bool documentMenus::viewClearResults()
{
    // Rows of running work stay while it runs.
    if (!m_controls.busyIndicator().isBusy())
        m_controls.myProgressList().deleteAllItems();
    return true;
}

bool documentMenus::ViewNotarizationHistory()
{
    // The submission is tested apart from the document, since a document may have none; the
    // identifier is read through it just below.
    if (!document() || !document()->submission())
        return true;
    const QString identifier = document()->submission()->appleAccountID();
    // The document stores only the account's identifier, so the account is looked up at each use
    // and may no longer be found.
    const std::shared_ptr<ASAccount> account = ASAccount::findAccountViaID(identifier);
    if (!account) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to find the Apple Submission Account \"") + identifier
                                 + QStringLiteral("\"."),
                             QStringLiteral("Please check the Kestrix preferences Accounts Page to see if this account "
                                            "still exists."),
                             kMenusLocation + QStringLiteral("ViewNotarizationHistory"));
        return true;
    }
    WindowRegistry& registry = WindowRegistry::instance();
    // Without accountOf there is no telling which window shows which account, so the search is
    // skipped and a history window is opened directly.
    if (registry.history.accountOf) {
        // The back-most window showing the account comes to the front.
        QList<kx::ui::Window*> windows = kx::ui::Window::windowsFrontToBack();
        // Reversed so that the loop meets the back-most window first. With A, B, C from front to
        // back, and B and C both showing the account, C is the one brought forward.
        std::reverse(windows.begin(), windows.end());
        for (kx::ui::Window* window : windows) {
            // This window itself is left out. An account with an empty ID matches nothing: without
            // that test, any window for which accountOf gives an empty string would pass as its
            // history.
            if (window && window != &m_host.window() && !account->ID.isEmpty() && registry.history.accountOf(*window) == account->ID) {
                window->Show();
                return true;
            }
        }
    }
    if (registry.history.open)
        registry.history.open(account);
    else
        Tarnkit::log(kMenusLocation + QStringLiteral("ViewNotarizationHistory no notarization history window"));
    return true;
}
