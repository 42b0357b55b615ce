// The document window's menus: the bindings of its command handlers to the
// shared menu bar's items by name, the enabling rules run before a menu shows,
// and the commands' bodies. Most commands hand the document to another window
// of the program, reached through the window registry; a registry entry
// nobody filled writes a line to the log and the command goes on. The
// window's command members forward here, so the bar still calls the window
// (and a subclass's replacement). The window owns one for its life. Main
// thread only.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class kestrixDocument;
class scriptEditorV4RG2;

namespace Foundation {
class NSDictionary;
}

class documentMenus {
public:
    explicit documentMenus(scriptEditorV4RG2& window);
    documentMenus(const documentMenus&) = delete;
    documentMenus& operator=(const documentMenus&) = delete;

    // Binds the window's command handlers to the bar's items by name.
    void bindHandlers();
    // Enables the items the window answers now, captions two and shows or
    // hides the dump (the bar has already disabled what is not automatic).
    void enableItems();

    // The commands: true when handled (a cancelled panel too), false lets the
    // application's handler of the same name answer.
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

private:
    std::shared_ptr<kestrixDocument> document() const;
    // One of the four property-list editors on the document's own dictionary.
    void editDictionary(const char* handler, std::shared_ptr<Foundation::NSDictionary> dictionary,
                        const QString& title, const QString& subtitle);
    // A log window on one of the document's log files (none when it is missing).
    bool openDocumentLog(const char* handler, kx::FileItem file, const QString& title);

    scriptEditorV4RG2& m_window;
};
