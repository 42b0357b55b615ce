#include "helper/scan/halvaneProcessor.h"

#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneCleaningOptions.h"
#include "helper/scan/ScanServices.h"
#include "helper/scan/halvanePropertyList.h"
#include "helper/scan/halvaneScanChecks.h"
#include "platform/core/Workers.h"

#include <QMutex>

namespace {

constexpr kx::LocalizedText kTypeFolderText{"halvaneProcessor.kTypeFolder", "Folder"};
constexpr kx::LocalizedText kTypeICNSFileText{"halvaneProcessor.kTypeICNSFile", "Apple Icon File"};
constexpr kx::LocalizedText kTypePefText{"halvaneProcessor.kTypePef", "PEF Executable"};
constexpr kx::LocalizedText kDeleteReasonCodesignText{"halvaneProcessor.kDeleteReasonCodesign", "Codesign hates this"};
constexpr kx::LocalizedText kCaptionShouldBeText{"halvaneProcessor.kCaptionShouldBe", "Should be in <place/>"};

struct TableDefinition {
    const char* name;
    const char* columns;
};

// The four tables, in the order they are made. The readers of a dump (and
// the code-sign runner) rely on these exact definitions.
constexpr TableDefinition kTables[] = {
    {"files",
     "id INTEGER PRIMARY KEY, parentPath TEXT, name TEXT, displayType TEXT, itemType INTEGER, status INTEGER, "
     "architectures TEXT, nestedDepth INTEGER, bundleID INTEGER, action INTEGER, actionValue TEXT, "
     "entitlements TEXT, permissions TEXT"},
    {"attributes", "id INTEGER PRIMARY KEY AUTOINCREMENT, itemID INTEGER, typeID INTEGER, value TEXT"},
    {"fixes", "id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT, itemID INTEGER, typeID INTEGER, value TEXT"},
    {"scanLog", "code INTEGER, message TEXT, path TEXT, itemID INTEGER, critical INTEGER"},
};

// Lookups by folder and name (exact and ignoring case) and by item are what
// every check does per row; without these a large bundle scans in quadratic time.
constexpr const char* kIndexes[] = {
    "CREATE INDEX filesByPath ON files (parentPath, name)",
    "CREATE INDEX filesByLowerPath ON files (lower(parentPath), lower(name))",
    "CREATE INDEX attributesByItem ON attributes (itemID, typeID)",
    "CREATE INDEX scanLogByItem ON scanLog (itemID)",
};

QMutex factoryLock;
halvaneScanChecks::Factory& factorySlot()
{
    static halvaneScanChecks::Factory factory;
    return factory;
}

} // namespace

void halvaneScanChecks::setFactory(Factory factory)
{
    QMutexLocker locker(&factoryLock);
    factorySlot() = std::move(factory);
}

std::unique_ptr<halvaneScanChecks> halvaneScanChecks::make(halvaneProcessor& processor)
{
    Factory factory;
    {
        QMutexLocker locker(&factoryLock);
        factory = factorySlot();
    }
    return factory ? factory(processor) : nullptr;
}

halvaneProcessor::halvaneProcessor(kxhelper::HelperRun helperRun)
    : run(std::move(helperRun)), m_lifeToken(std::make_shared<halvaneProcessor* const>(this))
{
    codesign = std::make_shared<halvaneCodesigningOptions>();
    codesign->setParent(this);
    cleaning = std::make_shared<halvaneCleaningOptions>();
    cleaning->setParent(this);
    kSep = QStringLiteral("\t");
    m_checks = halvaneScanChecks::make(*this);
}

halvaneProcessor::~halvaneProcessor()
{
    awaitDisposal();
}

void halvaneProcessor::awaitDisposal()
{
    if (m_disposal.joinable())
        m_disposal.join();
}

qint64 halvaneProcessor::newItemID()
{
    return ++fileIndex;
}

QString halvaneProcessor::kTypeFolder(const QString& language) { return kTypeFolderText(language); }
QString halvaneProcessor::kTypeICNSFile(const QString& language) { return kTypeICNSFileText(language); }
QString halvaneProcessor::kTypePef(const QString& language) { return kTypePefText(language); }
QString halvaneProcessor::kDeleteReasonCodesign(const QString& language) { return kDeleteReasonCodesignText(language); }
QString halvaneProcessor::kCaptionShouldBe(const QString& language) { return kCaptionShouldBeText(language); }

QStringList halvaneProcessor::tableStatements()
{
    QStringList statements;
    for (const TableDefinition& table : kTables)
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), QLatin1String(table.columns)));
    return statements;
}

void halvaneProcessor::buildDatabase()
{
    data = std::make_unique<kx::SQLiteDatabase>();
    // A bundle's rows, their notes and their indexes take a few hundred bytes
    // an item: a large bundle's would hold a good part of the run's memory
    // for the whole run. The database holds in memory what its cache holds
    // and leaves the rest to a file of its own, which the system's cache
    // keeps in memory as long as it can spare it. The cache (and the sort
    // that makes an index, which takes as much) is large enough for the rows
    // of a bundle of ten thousand items or so, whose scan then never writes
    // to that file. Larger pages than the default 4 KiB hold more of a path
    // index's long keys each: the indexes of a large bundle are made in
    // about an eighth less time.
    if (!data->openTemporary())
        return;
    data->execute(QStringLiteral("PRAGMA page_size = 16384"));
    data->execute(QStringLiteral("PRAGMA cache_size = -16384"));
    bool tablesMade = true;
    for (const QString& statement : tableStatements()) {
        if (!data->execute(statement)) {
            handleDatabaseError(QStringLiteral("halvaneProcessor.buildDatabase"), QString());
            tablesMade = false;
        }
        halvaneScan::giveEventsATurn();
    }
    // The first listing is stored before the indexes are made: one sort of its
    // rows into each index costs less than placing every row in every index as
    // it comes. Without all the tables the indexes are tried now, so that
    // their failures are shown where they always were.
    m_indexesPending = true;
    if (!tablesMade)
        buildIndexes();
}

void halvaneProcessor::scansEnded()
{
    awaitDisposal();
    if (data) {
        data->execute(QStringLiteral("PRAGMA cache_size = -4096"));
        data->releaseMemory();
    }
    kx::releaseFreedMemory();
}

void halvaneProcessor::buildIndexes()
{
    if (!m_indexesPending)
        return;
    m_indexesPending = false;
    for (const char* statement : kIndexes) {
        if (!data || !data->execute(QString::fromLatin1(statement)))
            handleDatabaseError(QStringLiteral("halvaneProcessor.buildDatabase"), QString());
    }
}

void halvaneProcessor::setChecks(std::unique_ptr<halvaneScanChecks> checks)
{
    m_checks = std::move(checks);
}

void halvaneProcessor::checkPotentialBundle(kx::SQLiteRowSet& row, const QString& name)
{
    if (m_checks)
        m_checks->checkPotentialBundle(*this, row, name);
}

void halvaneProcessor::checkBundle(kx::SQLiteRowSet& row, const QString& name)
{
    if (m_checks)
        m_checks->checkBundle(*this, row, name);
}

void halvaneProcessor::checkFramework(kx::SQLiteRowSet& row, const QString& name)
{
    if (m_checks)
        m_checks->checkFramework(*this, row, name);
}

void halvaneProcessor::checkExecutables()
{
    if (m_checks)
        m_checks->checkExecutables(*this);
}

void halvaneProcessor::checkSymlinks()
{
    if (m_checks)
        m_checks->checkSymlinks(*this);
}

void halvaneProcessor::executablesList()
{
    if (m_checks)
        m_checks->executablesList(*this);
}

void halvaneProcessor::permissionsReset()
{
    if (m_checks)
        m_checks->permissionsReset(*this);
}

void halvaneProcessor::permissionsReset2()
{
    if (m_checks)
        m_checks->permissionsReset2(*this);
}
