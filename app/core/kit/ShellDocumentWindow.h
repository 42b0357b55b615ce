// What the application shell asks of a project document window: opening
// files and the hand-back of a helper run bind documents and source
// applications to it and fill its log and progress list. The document window
// implements it and registers its maker in the window registry; until then
// (and in tests) doubles stand in. Main thread only.
#pragma once

#include <QString>

#include <memory>

class halvaneLight;
class kestrixDocument;
class kxdProgressItem;
class TWSourceApplication;

namespace kx {
class SQLiteDatabase;
}
namespace kx::ui {
class Window;
}

class ShellDocumentWindow {
public:
    virtual ~ShellDocumentWindow() = default;
    virtual kx::ui::Window& window() = 0;

    virtual std::shared_ptr<kestrixDocument> document() const = 0;
    // Gives the window its document (the window owns it from now on).
    virtual void setDocument(std::shared_ptr<kestrixDocument> document) = 0;
    // The title from the bound native document and the document's state.
    virtual void updateWindowTitle() = 0;
    virtual void splashScreenShow() = 0;
    // Binds the source application; `askLinked` asks about a linked document,
    // `saveFirst` saves the document first when it needs saving.
    virtual void setSourceApp(std::shared_ptr<TWSourceApplication> application, bool askLinked, bool saveFirst) = 0;

    // The window log: an entry with a label (duration -1: the time since the
    // log's timer started), a plain line, and a multi-line text inserted as
    // one entry per line.
    virtual void logAppend(const QString& label, const QString& text, double duration) = 0;
    virtual void logAppend(const QString& text) = 0;
    virtual void logInsert(const QString& text) = 0;

    // The Results page and its progress list.
    virtual void buildPage(int page) = 0;
    virtual bool isBusy() const = 0;
    virtual void deleteAllProgress() = 0;
    virtual void progressAddHeader(const QString& caption) = 0;
    // A finished record's row at `index` (0: the header), without animation.
    virtual void insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item) = 0;
    // Takes the record's row out of the list later, then closes it.
    virtual void removeProgressRow(std::shared_ptr<kxdProgressItem> item) = 0;
    // A message row with the note icon after the list's last row.
    virtual void addProgressMessage(const QString& message) = 0;
    // A caution row: a short headline over an explanation of any length,
    // which the row wraps and measures. Without a list of its own, a window
    // shows the headline alone.
    virtual void addProgressCaution(const QString& message, const QString& explanation)
    {
        (void)explanation;
        addProgressMessage(message);
    }
    virtual int progressRowCount() const = 0;
    // The packing jobs behind `item` (see the packing launch), their names'
    // tokens filled from `wrappedApplication`; `startNow` hands the first to
    // the job queue; position -1: right below the item's own row.
    virtual void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem> item, bool startNow,
                                                           std::shared_ptr<TWSourceApplication> wrappedApplication,
                                                           int position) = 0;
    // The window's bundle inventory, for rows that suggest from it: its
    // database (none before a scan's results) and whether a scan runs.
    virtual kx::SQLiteDatabase* inventoryDatabase() { return nullptr; }
    virtual bool inventoryScanning() { return false; }
    // The window's bundle inventory reader; none outside a document window.
    virtual halvaneLight* inventoryReader() { return nullptr; }
    // The record of the window's topmost job row whose file is an
    // application (the latest wrap's result); none before one.
    virtual std::shared_ptr<kxdProgressItem> wrappedApplication() { return nullptr; }
};
