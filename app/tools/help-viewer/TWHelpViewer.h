// The help viewer: one window over an HTML view that shows the pages of a help
// book (a folder with Contents/Info.plist and one folder per language) or of a
// plain folder of pages, with keyword search over the book's index and pages
// of its own for errors and search results. At most one viewer is open; the
// program reaches it only through the shared entry points below.
//
// Pages load only from the content folder: a page path that leaves it gets
// the error page, and the view's read access stays the book's.
#pragma once

#include "app/tools/help/TWLexiconReader.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Object.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kx::ui {
class HTMLViewer;
class MenuItem;
class PushButton;
class SearchField;
class SegmentedButton;
class ToolbarButton;
} // namespace kx::ui

class TWHelpViewToolbar;

class TWHelpViewer : public kx::ui::Window {
public:
    TWHelpViewer();
    ~TWHelpViewer() override;

    // ---- shared ----
    // The open viewer, or nullptr.
    static std::shared_ptr<TWHelpViewer> current();
    // A folder shown as the help home instead of the program's own book.
    static kx::FileItem helpFolder;
    // Start of a sharing link; empty: none offered.
    static QString sharingLinkHeader;

    // A page path relative to the language folder ("#anchor" allowed),
    // opening the viewer on the home first when none is open.
    static void showPage(const QString& path);
    static void showHelpHome();
    static void showBuiltInHelp();
    static bool isHelpAvailable();
    // Makes the item the Help menu's viewer item ("<appName/> Help").
    static void setHelpMenuItem(kx::ui::MenuItem* item);
    static void closeHelpViewer();
    // The program's own help book, or none with the reason in `error`.
    static kx::FileItem builtInHelpBook(QString& error);
    // A help book or a plain folder of pages, in the current or a new viewer.
    static void showFolder(const kx::FileItem& folder);
    // The process locale's identifier: LC_ALL, else LANG, without its
    // encoding and modifier ("en_GB.UTF-8" gives "en_GB").
    static QString currentLocaleIdentifier();
    // "Please contact the Application Vendor"; no screen shows it.
    static QString kErrorPleaseContactVendor(const QString& language = {});

    // Opens the help home's page that holds the anchor (an element named or
    // identified by it) and scrolls to it; with no such page the viewer stays
    // where it is and a line is logged.
    static void showAnchor(const QString& anchor);
    // The help manager that opens help anchors in this viewer.
    static kx::ns::Ref<kx::ns::Object> helpManager();
    // The path, relative to the folder, of the first page (in path order)
    // holding the anchor; empty when none does.
    static QString pageHoldingAnchor(const kx::FileItem& folder, const QString& anchor);

    // A developer's check: opens the help home hidden, then closes it when
    // every path (relative to its language folder, URL form) exists, else
    // shows the "Missing pages" report. Without a viewer or a language folder
    // it logs a line and shows nothing.
    static void checkPagePaths(const QStringList& paths);

    // ---- generated pages ----
    static const QString& pageHead();
    static const QString& pageMessageBox();
    static const QString& pageTail();
    // "&", "<" and ">" escaped, nothing else.
    static QString textPreapreForHTML(const QString& text);
    // The error page for a message and an explanation; a report link only
    // when both publisher texts are given.
    static QString errorPageText(const QString& message, const QString& explanation, const QString& publisherName,
                                 const QString& supportEmail);
    // The search results page (or the no-results page) of the text over the index.
    static QString searchPageText(TWLexiconReader& lexicon, const QString& searchText);

    // ---- per viewer ----
    void loadHelpBook(const kx::FileItem& folder);
    void loadPage(const QString& pageName, bool forceReload);
    void scrollToAnchor(const QString& anchor);
    void updateNavButtons();
    void displayError(const QString& message, const QString& explanation);
    // The "Help Information" page, and its text.
    void displayDiagnosticPage();
    QString diagnosticPageText() const;
    // Back (0; with Option the index page, with Option and Command the
    // information page) and forward (1).
    void navButtonPressed(int segment, bool option, bool command);
    void searchKeywords(const QString& text);
    // Saves the shown page's HTML to a file the user chooses (a sheet).
    void saveHTML();
    void saveHTMLCallback(const QVariant& result, const QString& errorDescription);
    QString cachedHTML;
    TWLexiconReader* lexicon() const { return mlexicon.get(); }
    void setLexicon(std::unique_ptr<TWLexiconReader> reader);

    // The view's events.
    bool cancelLoad(const QString& url);
    void loadError(int number, const QString& message);
    void documentBegin(const QString& url);
    void documentComplete(const QString& url);
    void searchPressed();
    // The toolbar's own action for an item; only "info" does anything.
    void toolbarAction(kx::ui::ToolbarButton& button);
    // A key reaching the window; true when handled.
    bool keyDown(const QString& key) { return Event_KeyDown(key); }

    // The action menu, made anew at each press (Copy Sharing Link only with a
    // sharing link header), and the effect of its entries by tag.
    std::shared_ptr<kx::ui::MenuItem> actionMenu() const;
    void actionMenuChosen(const QString& tag);
    void actionButtonPressed();
    // The current page's sharing link; empty without a content folder or header.
    QString sharingLink() const;

    // The frame kept under the autosave name "TWHelpViewer" in the standard
    // defaults ("NSWindow Frame TWHelpViewer": left, top, width and height of
    // the frame, top-left origin); restoring fits it to its screen's visible
    // area, and one on no screen is centred on the main screen.
    void saveFrameUsingName() const;
    bool setFrameUsingName();

    // The location generated pages resolve against.
    kx::FileItem pageBase() const;

    kx::ui::HTMLViewer* HTMLViewer1 = nullptr;
    kx::ui::SearchField* SearchField1 = nullptr;
    kx::ui::PushButton* actionButton = nullptr;
    kx::ui::SegmentedButton* navButtons = nullptr;
    std::unique_ptr<TWHelpViewToolbar> TWHelpViewToolbar1;

    kx::FileItem book;
    kx::FileItem localizedContent;
    QString indexPageName;
    QString currentURL;
    QString anchorToShow;

protected:
    void Event_Open() override;
    void Event_Close() override;
    bool Event_KeyDown(const QString& key) override;

private:
    using Row = kx::ui::table::Row<TWHelpViewer>;
    // The search field, the history and action buttons and the page view.
    void makeControls();
    // The new viewer, registered.
    static std::shared_ptr<TWHelpViewer> make();
    // Puts the controls into the toolbar's items once it opens.
    void toolbarOpened();
    std::unique_ptr<TWLexiconReader> mlexicon;
};
