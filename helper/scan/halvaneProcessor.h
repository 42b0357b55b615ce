// The helper's bundle scanner: one processor per run lists every file, folder
// and link of an application bundle (or of one executable and the folders its
// run paths name) and keeps one row per item in a temporary SQLite database,
// with notes on items (attributes), automatic corrections (fixes) and the
// findings of the analysis (scan log). The checks of the bundle's structure,
// the cleaning step and the code-sign runner all work on these rows; the
// `files` table is the only channel between them.
//
// Every value that comes from the bundle, the document or the command line
// reaches the database as a bound parameter; statement texts hold only the
// numbers of the value tables below. Each insert runs in a transaction of its
// own (halvaneTransaction), so a failed insert undoes only its own row. A
// database failure is shown through handleDatabaseError and the operation
// returns its empty result; the run goes on.
//
// The checks of the bundle's structure (potential bundles, bundles,
// frameworks, executables, links) are reached through halvaneScanChecks,
// which the checks install; without them those steps of the analysis do
// nothing. Implemented in halvaneProcessor.cpp (objects, schema, constants),
// halvaneProcessorRecords.cpp (the record layer), halvaneProcessorListing.cpp
// (the listing parser), halvaneProcessorScan.cpp (the analysis run) and
// halvaneProcessorReports.cpp (reports and the database dump).
#pragma once

#include "helper/run/HelperRun.h"
#include "helper/scan/halvanePropertyList.h"
#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/Variant.h"
#include "platform/system/HeldFolder.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

namespace halvaneListing {
struct Record;
}

class halvaneCodesigningOptions;
class halvaneCleaningOptions;
class halvaneScanChecks;

class halvaneProcessor {
public:
    // Single bits: scan-log codes, ORed into files.status and resultCode.
    enum statusCode : int {
        statusHidden = 1,        // only in files.status, never a log code
        statusTrim = 2,
        statusTrimMore = 4,
        statusDelete = 8,
        statusAdd = 16,
        statusWarning = 32,
        statusCodesign = 64,
        statusMacAppStore = 128,
        statusNotarize = 256,
        statusAppStoreAndNotarize = 512,
    };

    // attributes.typeID
    enum attributeTypes : int {
        attributeInfo = 0,
        attributeDestination = 1,
        attributeAutoFix = 2,
        attributeCurrent = 3,
        attributeExecutable = 4,
        attributeLanguage = 5,
        attributeLocalName = 6,
        attributeFileList = 7,
        attributeUnclaimedResources = 9,
    };

    // fixes.typeID
    enum autoFixes : int {
        fixNameCase = 0,
    };

    // A three-state flag; only its icons are fixed (triValueIcon).
    enum triValue : int {
        triNo = 0,
        triPartly = 1,
        triYes = 2,
    };

    // files.itemType
    enum itemType : int {
        itemFile = 0,
        itemFolder = 1,
        itemPackage = 2,
        itemBundle = 3,
        itemPotentialBundle = 5,
        itemMachO = -1,
        itemPropertyList = -2,
        itemSymlink = -4,
    };

    // files.action; queries of the items still to process select action < 7.
    enum itemAction : int {
        actionNone = 0,
        actionMainExecutable = 1,
        actionSign = 2,
        actionIgnore = 7,
        actionDelete = 8,
        actionDeleted = 9,
        actionThin = 10,
    };

    // The result code the bundle and executable checks set when a bundle's
    // main executable cannot be kept.
    static constexpr qint64 kResultMainExecutableLost = -25;

    // Entitlement choices of files.entitlements.
    static constexpr const char* kInheritedEntitlements = "_inheritedEntitlements";
    static constexpr const char* kMainEntitlements = "_mainEntitlements";

    // The run the processor's steps print into and take their options from;
    // without one they print nothing and use the default options.
    explicit halvaneProcessor(kxhelper::HelperRun run = {});
    virtual ~halvaneProcessor();
    halvaneProcessor(const halvaneProcessor&) = delete;
    halvaneProcessor& operator=(const halvaneProcessor&) = delete;

    // ---- Properties ----------------------------------------------------------

    kxhelper::HelperRun run;

    QString rootPath;                              // folder holding the scanned root, ending in "/"
    std::unique_ptr<kx::SQLiteDatabase> data;      // null until an analysis builds it
    QString rootName;
    qint64 itemCount = 0;                          // index of the last line of the last listing
    std::shared_ptr<halvaneCodesigningOptions> codesign;
    std::shared_ptr<halvaneCleaningOptions> cleaning;
    QString contentsPath;
    qint64 resultCode = 0;
    QString bundleArchitecture;
    QString kSep;                                  // one TAB
    QString allowedArchitectures;                  // names separated by single blanks

    // Each read hands out the next item id: 1, 2, 3 … never reset.
    qint64 newItemID();

    // The option objects' link back to this processor (halvaneChick).
    std::weak_ptr<halvaneProcessor* const> lifeToken() const { return m_lifeToken; }

    // ---- Localised constants --------------------------------------------------

    static QString kTypeFolder(const QString& language = {});
    static QString kTypeICNSFile(const QString& language = {});
    static QString kTypePef(const QString& language = {});
    static QString kDeleteReasonCodesign(const QString& language = {});
    static QString kCaptionShouldBe(const QString& language = {});

    // ---- Analysis run ---------------------------------------------------------

    // The listing form: with `fresh` true a new start time and database first.
    virtual void scan(const QString& listing, bool fresh);
    // The item form: with `addToCurrent` false a fresh database first. A single
    // Mach-O file is followed by the folders its run paths name.
    virtual void scan(const kx::FileItem& item, bool addToCurrent);
    // `text` with its first "<time/>" replaced by the time since the start.
    virtual QString createTimedMessage(const QString& text);
    // The scans are over: the steps after them read and change a few rows
    // at a time, or read the table once through, so the database keeps only
    // a small cache of its pages from now on (4 MiB: the signing's reads
    // with a 1 MiB cache cost a few percent of a wrap's time), and the
    // memory the scans freed is given back to the system.
    void scansEnded();

    // The checks that steps of the analysis call; the processor starts with the
    // ones made by halvaneScanChecks::setFactory (or none).
    void setChecks(std::unique_ptr<halvaneScanChecks> checks);
    halvaneScanChecks* checks() const { return m_checks.get(); }

    // Steps of the analysis that the checks carry out (no-ops without them).
    void checkPotentialBundle(kx::SQLiteRowSet& row, const QString& name);
    void checkBundle(kx::SQLiteRowSet& row, const QString& name);
    void checkFramework(kx::SQLiteRowSet& row, const QString& name);
    void checkExecutables();
    void checkSymlinks();
    virtual void executablesList();
    virtual void permissionsReset();
    virtual void permissionsReset2();

    // ---- Listing parser -------------------------------------------------------

    // Adds one row per listing record (never clears the tables). Records are
    // lines "path: description", or, where the listing holds NUL bytes, the
    // file tool's -0 form "path NUL : description LF", so names may hold ":"
    // and line breaks.
    void processListing(const QString& listing);
    // The same parse of a listing handed over piece by piece as the file tool
    // writes it: each record is read once the pieces after it can no longer
    // change it, so only the records not yet decided are held, never the
    // whole listing. The rows are those processListing makes of the whole.
    class ListingParse {
    public:
        explicit ListingParse(halvaneProcessor& processor);
        // Finishes the parse when finish() was not called.
        ~ListingParse();
        ListingParse(const ListingParse&) = delete;
        ListingParse& operator=(const ListingParse&) = delete;
        // The next bytes of the file tool's output (UTF-8, cut anywhere).
        void add(QByteArrayView bytes);
        // The next characters of the listing's text.
        void addText(QStringView text);
        // The listing has ended: its last records are read, the rows written
        // and the database's indexes made.
        void finish();

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };
    // "x86_64", "i386", "PPC", "ARM32", "ARM64" or empty.
    static QString filterArchitectureType(const QString& text);
    // The language of a ".lproj" folder in the user's language (English under
    // a C or POSIX locale); the folder name itself when the locale has no
    // name for it.
    static QString languagePackDisplayName(const QString& folderName);

    // ---- Record layer ---------------------------------------------------------

    // Shows "Sorry an error occurred in "<place>"…" and the database's message
    // with the message call (standard error); nothing else.
    virtual void handleDatabaseError(const QString& place, const QString& step);
    void itemAttributeAdd(qint64 itemID, int type, const kx::Variant& value);
    void itemAttributeRemove(qint64 itemID, int type);
    void itemFix(const QString& path, qint64 itemID, int type, const QString& value);
    // Also ORs the code into resultCode and, for an id of 0 or more, into the row's status.
    void scanLogAppend(int code, const QString& message, const QString& path, qint64 itemID);
    // The row of a relative path, exact match first, then ignoring ASCII case;
    // positioned on its first row; the caller may edit it and closes it.
    std::unique_ptr<kx::SQLiteRowSet> itemFindCore(const QString& path);
    // "name TAB id TAB itemType TAB displayType TAB status" per child row.
    virtual QStringList itemsInFolder(const QString& folder);
    // Names of the child rows with that display type; `folder` without its trailing "/".
    QStringList itemsOfTypeInFolder(const QString& folder, const QString& displayType);
    QString symlinkDestination(const QString& folder, const QString& name, qint64 itemID);
    // The first column of the first row as an integer; 0 for none or a failure.
    // Values from outside go in `values`, bound to the statement's "?".
    virtual qint64 recordCount(const QString& statement, const QList<kx::Variant>& values = {});
    // The item itself (links and aliases unresolved), or none.
    virtual kx::FileItem trueFolderitem(const QString& path);
    // Where the run's writes into the scanned root go: the folder the run
    // holds, else the root (a bundle or folder itself, a single file's
    // folder) held now and kept for the later writes.
    kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> bundleWrites();
    // files rows with the value of their type-9 attribute; null on failure.
    virtual std::unique_ptr<kx::SQLiteRowSet> unclaimedResourcesFolders();

    // A LIKE pattern for every item below `path` (its text followed by "/"),
    // with "%", "_" and the escape character escaped; use it with
    // kLikeEscapeClause after the LIKE operand.
    static QString likeBelowPattern(const QString& path);
    static constexpr const char* kLikeEscapeClause = " ESCAPE '\\'";
    // "parentPath lies below `path`" for a statement on files, bound to the
    // values of belowFolderValues for the same path. The LIKE of
    // likeBelowPattern decides. Below a nested folder (a path holding "/") a
    // range on lower(parentPath) holding every row that LIKE can match (LIKE
    // ignores the case of ASCII letters as lower() folds them) comes first,
    // so the lookup reads only the rows below from filesByLowerPath instead
    // of every row, once per nested bundle and framework; below a scanned
    // root, which holds nearly every row, one pass over the table is cheaper.
    static QString belowFolderCondition(const QString& path);
    static QList<kx::Variant> belowFolderValues(const QString& path);

    // ---- Property lists -------------------------------------------------------

    std::unique_ptr<halvanePropertyList> plistOpen(const QString& relativePath);

    // ---- Reports --------------------------------------------------------------

    virtual QString result(bool onlyCritical, bool byPath);
    virtual QStringList itemAttributes(qint64 itemID);
    virtual QString itemLookupInfo(const QString& path);
    virtual QStringList itemsToDisplayInFiles();
    static QString triValueIcon(int value);
    // A copy of the database in an SQLite file, written as a new file `name`
    // beneath `folder`, held where the caller chose it (the Desktop as
    // openDesktop holds it): a name there that is a link, another user's file
    // or a file with other names is passed over for the next free name, and
    // the run says so on standard error, as it says why a folder that could
    // not be held was not written in. The file written, or none.
    virtual kx::FileItem exportDataToFile(const kx::Expected<kx::system::HeldFolder>& folder, const QString& name);

    // The statements that make the four tables, in order.
    static QStringList tableStatements();

private:
    struct ListingRow;
    struct ParsedRecord;
    struct ListingContext;
    struct ListingTurn;
    struct ListingInserts;
    void buildDatabase();
    // One record of the listing as a row; with `turn` null, only what the
    // records alone decide (others come back to be read in turn).
    ParsedRecord parseRecord(const QList<halvaneListing::Record>& records, qint64 index, const ListingContext& context,
                             ListingTurn* turn);
    // A record's row before the rules type it: its name and folder beneath
    // the root, its description as its type and its info attribute.
    static ListingRow placedRow(const halvaneListing::Record& record, const ListingContext& context);
    // A code row's architectures, and the scan log's entry when it names
    // none it knows (with the description they came from).
    static void takeArchitectures(ListingRow& row, const QString& architectures, const QString& description);
    // A folder's row: its kind and type from its extension's type (package,
    // bundle, language pack), or what its name alone says.
    static void typeFolderRow(ListingRow& row);
    // A universal file's row from the slice records after it, which it takes in.
    static void takeUniversalSlices(const QList<halvaneListing::Record>& records, qint64 index,
                                    const ListingContext& context, ListingRow& row, ParsedRecord& parsed);
    // A slice record ("name (for architecture x)"), read in turn: a file that
    // is gone becomes the file of the name without the architecture when
    // that one is there (renaming the row and `path`). False when it makes
    // no row: the path names no file (said in the log), or the file's row
    // came just before.
    bool takeSliceRecordInTurn(ListingRow& row, QString& path, const ListingContext& context, ListingTurn& turn);
    // The indexes of a database that buildDatabase made without them; the
    // first listing makes them once its rows are in.
    void buildIndexes();
    // The listing of `path` parsed as it comes, and the checks after it.
    void scanListingOf(const QString& path);
    // The analysis of the rows a listing made: the structure checks over the
    // database and the result's header.
    void checkListed();
    void writeListingRow(const ListingRow& row);
    // The rows in a few statements per table; exactly as writeListingRow
    // writes them one by one, which takes over when a statement fails.
    // The inserts are prepared once for the pass and kept in `inserts`.
    void writeListingRows(QList<ListingRow>& rows, ListingInserts& inserts);
    // The batched inserts of `rows` and what `batch` gathered of them; false
    // when a statement failed.
    struct ListingBatch;
    bool insertListingBatch(const QList<ListingRow>& rows, const ListingBatch& batch, ListingInserts& inserts);

    std::shared_ptr<halvaneProcessor* const> m_lifeToken;
    std::unique_ptr<halvaneScanChecks> m_checks;
    qint64 fileIndex = 0;
    bool m_indexesPending = false;
    // Frees what the last listing's pass left, beside the checks that follow.
    std::thread m_disposal;
    void awaitDisposal();
    double startTime = 0;
    QString resultHeader;
};
