// The project document window: a sidebar (busy display, code-signing
// selector and security switches, page list, application box), a page panel
// (settings stack, one full-size page, the progress list, the notes) and the
// title-bar band with the Process pull-down and the help button.
//
// The window is a frame around parts it owns and keeps to itself. Its 34
// controls come from one table, joined in scriptEditorControls.cpp from the
// sections beside the parts that own them (documentControlRows.h), and are
// reached through the typed accessors of documentControls over that table, not
// fields. The parts keep the state and the work of one concern each: the page
// stack (documentPageStack, the page builder's host, with the page state), the
// progress pane (documentProgressPane, the progress rows' host), the run
// launcher (documentRunLauncher: the runs' host, the checking thread, the run
// record), the sidebar (documentSidebar: security switches, identity selector,
// application box), the menus (documentMenus: the bar's bindings, enabling and
// commands, the Process pull-down), the saving (documentSaving: the save path,
// autosave, the save before a run, the title) and the start view
// (documentStartView). The constructor is the one place the parts are made, in
// the order of what each uses, and handed one another; what a part asks of the
// window itself goes through a small host interface of its own, answered beside
// the window (scriptEditorV4RG2_p.h), and a job's end goes from the progress
// pane straight to the runs, by a call the run launcher hands the pane. Each
// section of the control table binds its controls' events to its own part, and
// the menu bar binds the commands to the menus; the program reaches the window,
// never a part. Tests put a recording part (the runs, the page builder, the
// saving) in the place of one.
#pragma once

#include "app/document/pagebuild/documentPageHost.h"
#include "app/document/window/documentBarItems.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/documentPageStack.h"
#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/documentNotes.h"

#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/core/kit/QuitQuestions.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/TWRestorableWindow.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ProgressWheel.h"

#include "shared/kit/NotificationBus.h"

#include "platform/ui/windows/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class documentMenus;
class documentNativeDelegates;
class documentRunLauncher;
class documentSaving;
class documentSidebar;
class documentStartView;
class halvaneLight;
class scriptEditorToolbar;
class scriptEditorV4RG2Hosts;
class splashScreen;
class windowLog;

namespace kx::ui {
class DragItem;
}

namespace documentRows {
struct windowParts;
}

class scriptEditorV4RG2 : public kx::ui::Window,
                          public ShellDocumentWindow,
                          public twNotificationListener,
                          public TWRestorableWindow {
public:
    // The window's pages (the page list's row tags) and modes.
    using pageID = documentPageHost::pageID;
    using enum documentPageHost::pageID;
    enum windowModeValue : std::int64_t { startView = 0, documentEditor = 1, uploadOnly = 2 };

    // Posted names.
    static constexpr const char* kChannelChanged = "com.tarnwell.kestrix4.scriptEditor.channelChanged";
    static constexpr const char* kHandleDroppedFiles = "com.tarnwell.kestrix4RG3.handleDroppedFiles";
    static constexpr const char* kInventoryCompleted = "com.tarnwell.scriptEditorV4RG2.halvaneLight.completed";

    // One row of the control table: what the window creates, in order.
    // One row per control, 1 to 34 in creation order (its number).
    using controlRow = kx::ui::table::Row<scriptEditorV4RG2>;
    static const std::vector<controlRow>& controlTable();

    // `jobs`: the job queue every job of the window goes to; it outlives the window.
    // `makeSaving`, for a test: makes the saving the other parts are handed
    // from the window's own (a recording one in its place).
    using savingMaker = std::function<std::unique_ptr<documentSaving>(const documentSaving& own)>;
    explicit scriptEditorV4RG2(workplace::JobQueue& jobs, const savingMaker& makeSaving = {});
    ~scriptEditorV4RG2() override;
    // ---- frame ----
    virtual void Layout();
    virtual void CreateControls();

    // The bundle inventory reader's, for the pages.
    kx::SQLiteDatabase* inventoryDatabase() override;
    bool inventoryScanning() override;
    halvaneLight* inventoryReader() override;

    // ---- the menu bar's items (scriptEditorMenus.cpp); the bindings,
    // ---- enabling and commands are the menus part's ----

    // The items of the bar the window shows now (documentBarItems).
    using barItems = documentBarItems;
    barItems menuItems() const;

    // Before a menu shows or a key equivalent is matched while the window is
    // frontmost: enables its items, captions two and shows or hides the dump.
    void Event_EnableMenuItems() override;

    // ---- restoration (scriptEditorRestoration.cpp) ----
    kx::JSONItem storeData() override;
    QString classIdentifier() override;
    void restoreData(const kx::JSONItem& contents, bool& declined) override;
    bool doNotRestore() override;

    // ---- dropped files and the source application (scriptEditorSource.cpp) ----
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;

    // ---- the window's own events (scriptEditorLifecycle.cpp) ----
    // Posted when activation finds the source application rebuilt.
    static constexpr const char* kSourceFileSet = "com.tarnwell.kestrix4.scriptEditor.sourceFileSet";
    void Event_Open() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    // True keeps the window open: a prompt was cancelled, a save failed, or
    // the closing fade started (its end closes the window again).
    bool Event_CancelClose(bool appQuitting) override;
    // Work under way, a document never kept, or unsaved changes.
    bool quitWouldAsk() const;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    // The native window's settings made at opening, kept here where the
    // platform has no native window to take them: animation behaviour 3
    // (document window) or 2 (none), tabbing mode 2 (disallowed).
    std::int64_t animationBehavior() const { return m_animationBehavior; }
    std::int64_t tabbingMode() const { return m_tabbingMode; }

    // ---- operations ----
    // Builds the page (a pageID) with the page stack's builder.
    void buildPage(int page) override;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    // A property-list editor on one of the document's dictionaries closed
    // with edits not saved: the pages show them and the document is changed
    // (it asks to be saved when it closes, as after any edit).
    void takeDictionaryEdit();
    void setSourceApp(std::shared_ptr<TWSourceApplication> app, bool verifyLink, bool saveFirst) override;
    // The saving part's.
    void updateWindowTitle() override;
    void splashScreenShow() override;
    virtual void showLog();
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem> item, bool startNow,
                                                   std::shared_ptr<TWSourceApplication> wrappedApplication,
                                                   int position) override;
    void progressAddHeader(const QString& caption) override;
    // The record of the topmost job row whose file is an application.
    std::shared_ptr<kxdProgressItem> wrappedApplication() override;
    virtual void channelChanged();
    virtual void updateLayout();

    // Lifecycle members the frame and the handlers call.
    virtual void configureToolbar();
    virtual void handleDroppedFiles(const std::vector<kx::FileItem>& files);
    virtual void documentNotesSave();
    std::int64_t mode() const { return mmode; }
    virtual void setMode(std::int64_t mode);

    // ---- ShellDocumentWindow ----
    kx::ui::Window& window() override { return *this; }
    std::shared_ptr<kestrixDocument> document() const override { return mdocument; }
    void setDocument(std::shared_ptr<kestrixDocument> document) override;
    void logAppend(const QString& label, const QString& text, double duration) override;
    void logAppend(const QString& text) override;
    void logInsert(const QString& text) override;
    bool isBusy() const override;
    void deleteAllProgress() override;
    void insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item) override;
    void removeProgressRow(std::shared_ptr<kxdProgressItem> item) override;
    void addProgressMessage(const QString& message) override;
    void addProgressCaution(const QString& message, const QString& explanation) override;
    int progressRowCount() const override;

    // ---- what the program asks of the window's parts ----
    // The program's run record, which the run launcher's runs keep.
    void setRunRecord(documentRunLauncher::runRecord record);
    // A tracker of one step of the window's runs in that record (one that
    // records nothing without a record).
    std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method, const QString& firstCheckpoint);
    // The window's log (the progress pane's), for the log viewer and the
    // support request, and the log the quit sequence keeps.
    std::shared_ptr<windowLog> sharedLog() const;
    shell::QuitLog& quitLog();
    // The answers to the native window's and the sharing service's delegate
    // messages, registered when the window opens (a test may put recording
    // ones in their place before).
    void setNativeDelegates(std::unique_ptr<documentNativeDelegates> delegates);
    // The job queue its maker gave it; its progress pane hands it to the rows.
    workplace::JobQueue& jobs() { return m_jobs; }

    // ---- state ----
    splashScreen* nwo = nullptr;

private:
    // Reach the parts: the window's answers to what its parts ask of it
    // (scriptEditorV4RG2_p.h) and the control table's bindings of its
    // handlers (documentControlRows.h).
    friend class scriptEditorV4RG2Hosts;
    friend struct documentRows::windowParts;

protected:
    // The parts are the window's own; a window made from this one (such as
    // one that drives a part directly or puts a recording one in its place)
    // reaches them too.

    // ---- the controls: typed accessors over the control table's slots ----
    documentControls& controls() const { return *m_controlSet; }

    // ---- the parts ----
    // The page stack: the page state and the page builder (a test may put a
    // recording builder in its place).
    documentPageStack& pageStack() { return *m_pages; }
    // The run launcher: the runs' host (a test may put recording runs in
    // their place), the checking thread and the run record.
    documentRunLauncher& runLauncher() { return *m_launcher; }
    documentSidebar& sidebarPart() { return *m_sidebar; }
    documentMenus& menus() { return *m_menus; }
    // The saving: the save path, autosave, the save before a run and the
    // title (a test may put a recording one in its place as it makes the window).
    documentSaving& saving() { return *m_saving; }
    documentNativeDelegates& nativeDelegates() { return *m_delegates; }
    // The progress pane (documentProgressPane): the rows' host, the log and
    // the log the quit sequence keeps.
    documentProgressPane& progressPane() { return *m_progress; }
    // The notes of the document: their state, the load and the save.
    documentNotes& notes() { return m_notes; }

private:
    // ---- the bus's (scriptEditorNotifications.cpp) ----
    // A text file the editor saved into the package becomes a bundle item.
    void textFileSaved(const kx::Variant& value);
    // Every settings page shows the document again.
    void displayDocumentAgain();

    // ---- lifecycle and restoration's own ----
    // The busy close's end of the window's work: jobs, check, inventory, busy count.
    void endWorkForClose();
    // The submissions of the document that this user's runs recorded and
    // that still wait for the notary: their status checks start again (once
    // the window is open). True when it showed any.
    bool resumeWaitingChecks();
    // Moves a never-kept document's package to the Trash (the error box and
    // the reveal when it cannot); false when the package stays where it was.
    bool deleteTransientDocument();
    // The close's question to keep a never-kept document, or to save a changed
    // one, and what the answer asks for; false when the close is cancelled
    // (or the save failed). `deleteRefused` when the Trash refused the package.
    bool askToKeepChanges(bool& deleteRefused);
    // Writes the whole log to the document's previous-session log file.
    void writeSessionLog();
    // The failures a close waited for, kept beside the session log; the next
    // window on the document names each in a caution row of its Results, once.
    void keepFailuresForNextOpening(const QStringList& lines);
    // True when it named any.
    bool showFailuresOfLastClose();
    // The stored state's keys, each when present.
    void restoreState(const kx::JSONItem& contents);
    std::int64_t m_animationBehavior = 0;
    std::int64_t m_tabbingMode = 0;

    // ---- dropped files and source application's own ----
    // The tie of the application's bundle identifier to this document,
    // asking when it names another one; false ends setSourceApp.
    bool verifyApplicationLink(TWSourceApplication& app);
    // The document's Last-Sources link to the application (none: removed).
    void updateLastSourceLink(TWSourceApplication* app);

    // Counts a check's start, which its checking thread sends to this window,
    // on the busy indicator (the job queue tells the progress pane of the
    // window's jobs itself). False for a name it does not handle.
    bool countBusyWork(const QString& name, const kx::Variant& value, const kx::Variant& sender);

    workplace::JobQueue& m_jobs;
    // The parts, made and connected in the constructor in this order, each
    // with the parts it uses (scriptEditorV4RG2_p.h answers what they ask of
    // the window).
    std::unique_ptr<scriptEditorV4RG2Hosts> m_hosts;
    std::unique_ptr<scriptEditorToolbar> m_toolbar;
    std::unique_ptr<documentControls> m_controlSet;
    documentNotes m_notes;
    std::unique_ptr<documentSaving> m_saving;
    std::unique_ptr<documentPageStack> m_pages;
    std::unique_ptr<documentProgressPane> m_progress;
    std::unique_ptr<documentRunLauncher> m_launcher;
    std::unique_ptr<documentSidebar> m_sidebar;
    std::unique_ptr<documentMenus> m_menus;
    std::unique_ptr<documentNativeDelegates> m_delegates;
    std::unique_ptr<documentStartView> m_startView;
    std::shared_ptr<kestrixDocument> mdocument;
    // The close's questions were answered and its fade has started: the
    // close at the end of the fade (or one asked meanwhile) goes through
    // without asking again.
    bool m_closeAnswered = false;
    std::int64_t mmode = 0;
    // What this window's close at quit would ask, for the quit to find.
    shell::QuitQuestions m_quitQuestions{*this, [this] { return quitWouldAsk(); }};
};
