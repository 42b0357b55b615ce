// The bundle inventory: every item of an application bundle (or of a single
// executable) listed by find and described by file, classified, and kept as
// rows of an in-memory SQLite database that the checks and the settings pages
// query with SQL.
//
// Tables:
//   files (id, actualPath, parentPath, name, itemType, bundleID, info, depth, attribs)
//   meta  (id, fileID, key, value)
// itemType: 0 folder, 1 bundle, 2 package or language folder, 4 Mach-O file,
// 7 symbolic link, 8 any other file. parentPath is relative to the bundle and
// ends in "/" (empty at its root); bundleID is the id of the innermost bundle
// row that holds the item (0 for none); attribs is 16 for an item that does not
// belong in a signed bundle.
//
// One listing runs at a time; reads that arrive meanwhile wait in turn and add
// their rows to the same database. The first read since creation or reset()
// names the bundle; later reads may place their items below a sub-folder of
// it (files that a wrap will add). startedRead comes when a first listing
// starts, completedRead once the last waiting listing has been processed.
//
// A window places it on itself as a control (no view of its own). Main
// thread only: listings end on the event loop (asynchronous mode) or inside
// read() (synchronous mode).
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/Pair.h"
#include "platform/core/Shell.h"
#include "platform/core/Variant.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class BundleListing;
class halvaneLightNames;

namespace kx {
class SQLiteDatabase;
}

class halvaneLight : public kx::ui::NonVisualControl {
public:
    enum halvaneExitCode : int {
        working = 0,   // from the start of every read
        completed = 1, // once the last waiting listing has been processed
    };

    halvaneLight();
    ~halvaneLight() override;

    kx::Shell::Mode mode() const { return m_mode; }
    // Asynchronous or Synchronous (the listing is then processed inside read()).
    void setMode(kx::Shell::Mode mode) { m_mode = mode; }

    // Lists `item`; its rows get parentPaths below `subFolderPath` (empty or
    // ending in "/"). Starts at once when no listing runs, else waits in turn.
    virtual void read(const kx::FileItem& item, const QString& subFolderPath);
    // A copy of the whole database in a new SQLite file; false when there is
    // no database or the file cannot be made.
    virtual bool dumpToFile(const kx::FileItem& file);
    // Annotates the rows listed at the file's path (and, recursive, every row
    // below it) with the pairs, key = left, value = right, both as text.
    // kx::NilObjectException without a database or file.
    virtual void addMetaToFile(const kx::FileItem& file, bool recursive, const QList<kx::Pair>& pairs);
    // The same by bundle-relative path ("Contents/Frameworks/Some.framework").
    virtual void addMetaToPath(const QString& path, bool recursive, const QList<kx::Pair>& pairs);
    // Forgets the bundle and the database: the next read is a first read. A
    // running listing goes on; a first read that comes while it runs stops it
    // and drops the waiting reads.
    virtual void reset();
    // Stops the running listing for good: nothing it or any later listing
    // gives is processed, and no event follows.
    virtual void terminate();
    // A row's path as messages show it: the bundle's name, "/", the row's
    // parentPath and name; the bundle's name alone for its root row.
    QString displayPath(const QString& parentPath, const QString& name) const;
    // Rows in files; -1 when the count cannot be read.
    virtual qint64 itemCount();
    // Indexes the rows by path, exactly and with ASCII case folded, and by
    // bundle and kind, for the many lookups the checks make. Called by the
    // thread that queries the complete inventory, so that building them is
    // not main-thread time; nothing without a database.
    void indexForLookups();

    // The info of a language folder (kTypeLanguagePack(), in the current language).
    static constexpr kx::LocalizedText kTypeLanguagePack{"halvaneLight.kTypeLanguagePack", "Language Pack"};

    // None at creation, after reset() and from the start of a first read until
    // its listing has been processed. Query it only while no listing runs.
    kx::SQLiteDatabase* database() const { return m_database.get(); }
    kx::FileItem bundle() const { return m_bundle; }
    QString rootPath() const { return m_rootPath; }
    int rpl() const { return m_rpl; }
    kx::Variant tag;
    QList<QPair<kx::FileItem, QString>> itemsToRead() const { return m_itemsToRead; }
    bool isTerminated() const { return m_isTerminated; }
    halvaneExitCode exitStatus() const { return m_exitStatus; }
    qint64 metaIndex() const { return m_metaIndex; }
    // A listing's processes run.
    bool isRunning() const;
    // The command line of the latest listing, for the logs.
    QString commandText() const;

    kx::ui::Event<void(halvaneLight&)> startedRead{this, "startedRead"};
    kx::ui::Event<void(halvaneLight&)> completedRead{this, "completedRead"};
    // A row could not be stored: the processing stops there and completedRead
    // does not follow. Without a handler the error is raised as
    // kx::DatabaseException to whoever ended the listing (the event loop).
    kx::ui::Event<void(halvaneLight&, const QString& message)> failedRead{this, "failedRead"};

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<halvaneLight>(); }

private:
    void startListing(bool announce);
    void listingEnded();
    void processResult();
    // One listing's rows, in one transaction; false with the database's
    // message when a row cannot be stored.
    bool storeRows(const BundleListing& listing, QString& error);
    // What the listing's names alone tell, worked out while file runs.
    void prepareNames(const BundleListing& listing);
    void finalPass();
    void fail(const QString& message);
    struct BundleRows;
    // A LIKE pattern (backslash escapes) for everything below `path`.
    static QString likeBelow(const QString& path);
    void writeMeta(const QString& where, const QList<kx::Variant>& values, const QList<kx::Pair>& pairs);

    kx::Shell::Mode m_mode = kx::Shell::Mode::Asynchronous;
    std::unique_ptr<BundleListing> m_listing;
    std::unique_ptr<kx::SQLiteDatabase> m_database;
    // The bundles and folders of m_database's rows, made with it.
    std::unique_ptr<BundleRows> m_bundleRows;
    std::unique_ptr<halvaneLightNames> m_names;
    kx::FileItem m_bundle;
    QString m_rootPath;
    int m_rpl = 0;
    QList<QPair<kx::FileItem, QString>> m_itemsToRead;
    bool m_isTerminated = false;
    halvaneExitCode m_exitStatus = working;
    QString m_currentSubFolderPath;
    kx::FileItem m_currentItem;
    qint64 m_index = 0;
    int m_currentRPL = 0;
    qint64 m_metaIndex = 0;
};
