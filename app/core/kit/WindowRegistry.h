// The window registry: one entry per window kind of the program, holding the
// typed maker (or the few operations) through which callers reach that kind
// of window without linking it. Each window's folder provides its maker and
// the program's one wiring list (app/shell/ProgramWiring.cpp) registers it;
// callers ask the registry. An entry that nobody filled is empty: the caller
// logs its own line where it would have used the window and goes on without
// one.
//
// Why it lives here, below the controls: its callers sit on several floors
// (the progress rows under the shell, the shell itself, the document window
// and the side tools later), and each must reach it downward. It stores
// functions only; the two interfaces its makers hand back are declared beside
// it (ShellDocumentWindow.h, ShellIconEditor.h, packageToolsWindowAccess.h) and the update
// engine's class is named, not included. Main thread only.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>
#include <memory>

class ASAccount;
class kestrixDocument;
class packageToolsWindowAccess;
class ShellDocumentWindow;
class ShellIconEditor;
class TLUpdateEngineV9;
class windowLog;

namespace Foundation {
class NSDictionary;
}

namespace kx {
class RuntimeException;
}

namespace kx::ui {
class MenuItem;
class Window;
} // namespace kx::ui

namespace shell {
class QuitLog;
}

struct WindowRegistry {
    // The project document window: a new one, empty (the caller gives it its
    // document and shows it).
    struct Document {
        std::function<std::shared_ptr<ShellDocumentWindow>()> make;
        // A document window's own live log (the log viewer and the support
        // request read it); null for any other window.
        std::function<std::shared_ptr<windowLog>(kx::ui::Window& window)> logOf;
        // The log the quit sequence keeps for a document window (its
        // progress pane's); null for any other window.
        std::function<shell::QuitLog*(kx::ui::Window& window)> quitLogOf;
    };
    // The log viewer: several may be open.
    struct Log {
        // A new window reading a log file.
        std::function<kx::ui::Window*(const kx::FileItem& file)> open;
        // A new window with a title and a text, shown.
        std::function<void(const QString& title, const QString& text)> show;
        // Appends to the window titled `title` (letter case ignored), made and
        // shown when there is none.
        std::function<void(const QString& title, const QString& text)> append;
        // The log window open on a document window's live log, or null.
        std::function<kx::ui::Window*(kx::ui::Window& documentWindow)> findFor;
        // A new log window on a document window's live log (its text copied
        // in), titled and scrolled to the end; not shown.
        std::function<kx::ui::Window*(kx::ui::Window& documentWindow, const QString& title)> makeFor;
    };
    // The installer-package tools: a new window, empty.
    struct PackageTools {
        std::function<packageToolsWindowAccess*()> make;
    };
    // The stand-alone property-list editor on a dictionary read from `file`.
    struct PropertyListEditor {
        std::function<kx::ui::Window*(std::shared_ptr<Foundation::NSDictionary> dictionary, const kx::FileItem& file)> open;
        // A new editor working on `dictionary` itself (not a copy); not shown.
        // `editTaken` (may be empty) is called when the editor closes with
        // edits it was not told to save: its owner takes them as a change.
        std::function<kx::ui::Window*(std::shared_ptr<Foundation::NSDictionary> dictionary, std::function<void()> editTaken)> edit;
    };
    // The rich-text credits editor (the text editor) on an RTF or RTFD file.
    struct CreditsEditor {
        std::function<kx::ui::Window*(const kx::FileItem& file)> open;
    };
    // The icon editor on an icon file; null with `errorText` set when the
    // icon cannot be read.
    struct IconEditor {
        std::function<kx::ui::Window*(const kx::FileItem& file, QString& errorText)> open;
        // A new, hidden editor for the icon items (ShellIconEditor.h).
        std::function<std::shared_ptr<ShellIconEditor>()> make;
    };
    // The symbol image maker: a new window.
    struct SymbolImage {
        std::function<kx::ui::Window*()> make;
        // A new window linked to a bundle contents page, shown as a sheet on
        // `parent`; it writes each image the user saves into the package of
        // `document` (the page's document while the page lives, null after),
        // hands it to `saved` (the page's addFileIntoBundle) and closes.
        std::function<void(kx::ui::Window& parent, std::function<std::shared_ptr<kestrixDocument>()> document,
                           std::function<void(const kx::FileItem& saved)> saved)>
            sheetFor;
    };
    // The notarization history: the one window, shown.
    struct History {
        std::function<kx::ui::Window*()> show;
        // The identifier of the account a history window shows; empty for
        // any other window.
        std::function<QString(kx::ui::Window& window)> accountOf;
        // A new history window, shown, then set to the account.
        std::function<kx::ui::Window*(std::shared_ptr<ASAccount> account)> open;
    };
    // The one preferences window, shown.
    struct Preferences {
        std::function<void()> show;
    };
    // The help viewer: whether the help book is there, the prefix of the links
    // it shares, its taking over of the application-help item, and a page of
    // the book shown (a path relative to the book, "#anchor" allowed).
    struct HelpViewer {
        std::function<bool()> available;
        std::function<void(const QString& header)> setSharingLinkHeader;
        std::function<void(kx::ui::MenuItem* item)> takeMenuItem;
        std::function<void(const QString& page)> showPage;
    };
    // The update window: the engine's window object, made when the engine
    // first needs one (its own plain object while this is empty).
    struct Update {
        std::function<TLUpdateEngineV9*()> make;
    };
    // The one share window, in its plain form, shown.
    struct Share {
        std::function<void()> show;
    };
    // The about box takes over its menu item.
    struct About {
        std::function<void(kx::ui::MenuItem* item)> takeMenuItem;
    };
    // Writes and shows the report of an exception nothing else handled.
    struct ExceptionReporter {
        std::function<void(const kx::RuntimeException& error, const QString& publisher, const QString& supportAddress,
                           const QString& reference)> report;
    };
    // The support request as a sheet on the frontmost document window.
    struct SupportRequest {
        std::function<void()> open;
        // The support request of a document window's document, as a sheet
        // of that window.
        std::function<void(kx::ui::Window& documentWindow, std::shared_ptr<kestrixDocument> document)> sheet;
    };
    // The mailing-list prompt at the end of start-up (it decides whether to show).
    struct MailingList {
        std::function<void()> showAtLaunch;
    };
    // The information window of a provisioning profile file: a new window
    // each time, shown; it tells the user itself when the file cannot be read.
    struct ProfileInformation {
        std::function<void(const kx::FileItem& file)> open;
    };

    Document document;
    Log log;
    PackageTools packageTools;
    PropertyListEditor propertyListEditor;
    CreditsEditor creditsEditor;
    IconEditor iconEditor;
    SymbolImage symbolImage;
    History history;
    Preferences preferences;
    HelpViewer helpViewer;
    Update update;
    Share share;
    About about;
    ExceptionReporter exceptionReporter;
    SupportRequest supportRequest;
    MailingList mailingList;
    ProfileInformation profileInformation;

    // The program's registry.
    static WindowRegistry& instance();
    // Shows a help page (empty: the help home) through the viewer; with none
    // registered, logs "<caller>: no help viewer for <named or page>".
    static void showHelpPage(const QString& caller, const QString& page, const QString& named = {});
    // Empties every entry (tests).
    static void reset();

    // Calls visit(name, slotOf) for every slot above, where slotOf(registry)
    // is that slot of any registry ("log.append"): a slot table
    // (SlotTable.h). A slot added above without its line here fails to
    // compile.
    template <class Visit>
    static constexpr void forEachSlot(Visit&& visit)
    {
        visit("document.make", [](auto& r) -> auto& { return r.document.make; });
        visit("document.logOf", [](auto& r) -> auto& { return r.document.logOf; });
        visit("document.quitLogOf", [](auto& r) -> auto& { return r.document.quitLogOf; });
        visit("log.open", [](auto& r) -> auto& { return r.log.open; });
        visit("log.show", [](auto& r) -> auto& { return r.log.show; });
        visit("log.append", [](auto& r) -> auto& { return r.log.append; });
        visit("log.findFor", [](auto& r) -> auto& { return r.log.findFor; });
        visit("log.makeFor", [](auto& r) -> auto& { return r.log.makeFor; });
        visit("packageTools.make", [](auto& r) -> auto& { return r.packageTools.make; });
        visit("propertyListEditor.open", [](auto& r) -> auto& { return r.propertyListEditor.open; });
        visit("propertyListEditor.edit", [](auto& r) -> auto& { return r.propertyListEditor.edit; });
        visit("creditsEditor.open", [](auto& r) -> auto& { return r.creditsEditor.open; });
        visit("iconEditor.open", [](auto& r) -> auto& { return r.iconEditor.open; });
        visit("iconEditor.make", [](auto& r) -> auto& { return r.iconEditor.make; });
        visit("symbolImage.make", [](auto& r) -> auto& { return r.symbolImage.make; });
        visit("symbolImage.sheetFor", [](auto& r) -> auto& { return r.symbolImage.sheetFor; });
        visit("history.show", [](auto& r) -> auto& { return r.history.show; });
        visit("history.accountOf", [](auto& r) -> auto& { return r.history.accountOf; });
        visit("history.open", [](auto& r) -> auto& { return r.history.open; });
        visit("preferences.show", [](auto& r) -> auto& { return r.preferences.show; });
        visit("helpViewer.available", [](auto& r) -> auto& { return r.helpViewer.available; });
        visit("helpViewer.setSharingLinkHeader", [](auto& r) -> auto& { return r.helpViewer.setSharingLinkHeader; });
        visit("helpViewer.takeMenuItem", [](auto& r) -> auto& { return r.helpViewer.takeMenuItem; });
        visit("helpViewer.showPage", [](auto& r) -> auto& { return r.helpViewer.showPage; });
        visit("update.make", [](auto& r) -> auto& { return r.update.make; });
        visit("share.show", [](auto& r) -> auto& { return r.share.show; });
        visit("about.takeMenuItem", [](auto& r) -> auto& { return r.about.takeMenuItem; });
        visit("exceptionReporter.report", [](auto& r) -> auto& { return r.exceptionReporter.report; });
        visit("supportRequest.open", [](auto& r) -> auto& { return r.supportRequest.open; });
        visit("supportRequest.sheet", [](auto& r) -> auto& { return r.supportRequest.sheet; });
        visit("mailingList.showAtLaunch", [](auto& r) -> auto& { return r.mailingList.showAtLaunch; });
        visit("profileInformation.open", [](auto& r) -> auto& { return r.profileInformation.open; });
    }
};
