// The document window's menus: the bindings of its command handlers to the
// shared menu bar's items by name, the enabling rules run before a menu shows,
// the commands' bodies and the Process pull-down of the title-bar band. Most
// commands hand the document to another window of the program, reached
// through the window registry; a registry entry nobody filled writes a line
// to the log and the command goes on. The bar calls the commands here; the
// runs they start go to the window's run launcher. The window owns one for
// its life. Main thread only.
#pragma once

#include "app/document/window/documentFileCommands.h"
#include "app/document/window/documentSource.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class documentControls;
class documentPageStack;
class documentProgressPane;
class documentRunLauncher;
class documentSaving;
class kestrixDocument;
class TWPopupMenu;

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

namespace Foundation {
class NSDictionary;
}

// What the menus need of the window they are on, and no more.
class documentMenusHost {
public:
    virtual ~documentMenusHost() = default;
    // The window whose bar the commands are bound to: its title, appearance,
    // close, and the parent of the panels and sheets.
    virtual kx::ui::Window& window() = 0;
    // The window's mode (scriptEditorV4RG2's windowModeValue).
    virtual std::int64_t mode() const = 0;
    // True while the window edits a document (not the start view, not the
    // uploader).
    virtual bool editsDocument() const = 0;
    virtual void showLog() = 0;
    // The window takes files as if they were dropped on it.
    virtual void handleDroppedFiles(const std::vector<kx::FileItem>& files) = 0;
    // A property-list editor on one of the document's dictionaries closed
    // with edits not saved.
    virtual void takeDictionaryEdit() = 0;
};

class documentMenus {
public:
    // The commands go to the parts they act on; `makeWindow` makes the
    // window a duplicate opens in when the program registered no maker.
    documentMenus(documentControls& controls, documentSource document, documentSaving& saving,
                  documentPageStack& pages, documentProgressPane& pane, documentRunLauncher& launcher,
                  documentMenusHost& host, documentFileCommands::windowMaker makeWindow);
    ~documentMenus();
    documentMenus(const documentMenus&) = delete;
    documentMenus& operator=(const documentMenus&) = delete;

    // Binds the commands to the bar's items by name; the window's
    // constructor calls it once.
    void bindHandlers();
    // Enables the items the window answers now, captions two and shows or
    // hides the dump (the bar has already disabled what is not automatic).
    void enableItems();

    // The File menu's commands on the document package.
    documentFileCommands& fileCommands() { return *m_fileCommands; }

    // The title-bar band's help button: the help page of the page shown
    // (with Option, the window's appearance switched instead).
    void helpPressed();

    // The commands: true when handled (a cancelled panel too), false lets the
    // application's handler of the same name answer.
    bool FileClose();
    bool FileSave();
    bool FileSaveAs();
    bool EditEditInfoplist();
    bool EditEditEntitlements();
    bool EditEditinheritedentitlements();
    bool EditDebuggingEntitlements();
    bool FileShowinFinder();
    bool EditAdvancedOptions();
    bool viewWrappingLog();
    bool viewlastWrappingSessionLog();
    bool viewDebugLog();
    bool HelpContactTarnwellforsupportorFeedback();
    bool EditDumpHalvaneLightDatabase();
    bool FileWrapApplication();
    bool viewClearResults();
    bool ViewNotarizationHistory();

    // ---- the Process pull-down ----
    // Prepared once when it opens: the face, the rows' tags and images.
    void processOpened(TWPopupMenu& popup);
    // At every press: captions, tags, images and enabled rows; false lets
    // the pull-down open.
    bool processPressed();
    // The chosen row's tag runs after the autosave, unless the source
    // application has gone.
    void processChosen(kx::ui::Control& control);

private:
    // Tells the user when the document's source application is no longer
    // where it was; true then.
    bool sourceApplicationMissing();
    void dispatchProcessTag(const QString& tag);
    // The wrap of the source application (and unless `wrapOnly` its packing
    // chain), after the document is saved for the helper.
    void wrap(bool wrapOnly);
    void chooseApplication();
    // The pack of the latest wrap's result, else (with `pack`) of the signed
    // source application itself.
    void repackOrPack(bool pack);
    std::shared_ptr<kestrixDocument> document() const;
    // One of the four property-list editors on the document's own dictionary.
    void editDictionary(const char* handler, std::shared_ptr<Foundation::NSDictionary> dictionary,
                        const QString& title, const QString& subtitle);
    // A log window on one of the document's log files (none when it is missing).
    bool openDocumentLog(const char* handler, kx::FileItem file, const QString& title);

    documentControls& m_controls;
    documentSource m_document;
    documentMenusHost& m_host;
    documentSaving& m_saving;
    documentPageStack& m_pages;
    documentProgressPane& m_pane;
    documentRunLauncher& m_launcher;
    std::unique_ptr<documentFileCommands> m_fileCommands;
};
