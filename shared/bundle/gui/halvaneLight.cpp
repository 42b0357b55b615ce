// The inventory's reads: the queue of listings, the events, reset, terminate,
// the count and the dump. Processing a listing is in halvaneLightListing.cpp,
// the annotations in halvaneLightMeta.cpp.
#include "shared/bundle/gui/halvaneLight.h"
#include "shared/bundle/gui/halvaneLightBundleRows.h"
#include "shared/bundle/gui/halvaneLightNames.h"

#include "shared/bundle/BundleListing.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"

#include <QObject>

halvaneLight::halvaneLight() = default;

halvaneLight::~halvaneLight()
{
    if (m_listing) {
        m_listing->disconnect();
        m_listing->close();
    }
}

bool halvaneLight::isRunning() const
{
    return m_listing && m_listing->isRunning();
}

QString halvaneLight::commandText() const
{
    return m_listing ? m_listing->commandText() : QString();
}

void halvaneLight::read(const kx::FileItem& item, const QString& subFolderPath)
{
    if (m_bundle.isNull()) {
        m_bundle = item;
        m_rootPath = item.nativePath() + QLatin1Char('/');
        m_rpl = int(m_rootPath.size());
        m_currentRPL = m_rpl;
        m_database.reset();
        // A listing of the bundle before the reset would fill the new
        // database with the old bundle's rows, cut at the new bundle's length:
        // it stops here, and what waited behind it goes with it.
        if (isRunning()) {
            m_listing->disconnect();
            m_listing->close();
            m_listing.release()->deleteLater();
            m_itemsToRead.clear();
            m_exitStatus = working;
            m_currentSubFolderPath = subFolderPath;
            m_currentItem = item;
            // The owner heard startedRead for the stopped listing; it hears
            // completedRead once, for this one.
            startListing(false);
            return;
        }
    }
    m_exitStatus = working;
    if (isRunning()) {
        m_itemsToRead.append({item, subFolderPath});
        return;
    }
    m_currentSubFolderPath = subFolderPath;
    m_currentItem = item;
    if (m_currentRPL == 0)
        m_currentRPL = int(item.parent().nativePath().size()) + 1;
    startListing(true);
}

void halvaneLight::startListing(bool announce)
{
    if (!m_listing) {
        m_listing = std::make_unique<BundleListing>();
        QObject::connect(m_listing.get(), &BundleListing::completed, m_listing.get(), [this] { listingEnded(); });
        QObject::connect(m_listing.get(), &BundleListing::namesListed, m_listing.get(), [this] {
            if (!m_isTerminated)
                prepareNames(*m_listing);
        });
    }
    if (announce)
        startedRead.raise(*this);
    m_listing->setMode(m_mode);
    m_listing->start(m_currentItem.nativePath());
    if (m_mode == kx::Shell::Mode::Synchronous)
        listingEnded();
}

void halvaneLight::listingEnded()
{
    if (m_isTerminated)
        return;
    processResult();
}

void halvaneLight::reset()
{
    m_bundle = kx::FileItem();
    m_database.reset();
    m_names.reset();
}

void halvaneLight::terminate()
{
    m_isTerminated = true;
    if (m_listing)
        m_listing->close();
}

QString halvaneLight::displayPath(const QString& parentPath, const QString& name) const
{
    if (parentPath.isEmpty() && name.isEmpty())
        return m_bundle.name();
    return m_bundle.name() + QLatin1Char('/') + parentPath + name;
}

qint64 halvaneLight::itemCount()
{
    if (!m_database)
        return -1;
    const auto rows = m_database->select(QStringLiteral("SELECT COUNT(*) FROM files;"));
    if (!rows)
        return -1;
    if (rows->atEnd())
        return 0;
    return rows->columnAt(0).toInt64();
}

bool halvaneLight::dumpToFile(const kx::FileItem& file)
{
    if (!m_database || file.isNull())
        return false;
    // The dump is made in memory and written out whole as a new file beneath
    // the folder the person chose, held: what stands at the name is replaced
    // only when it is the user's own file, never written through a link.
    kx::SQLiteDatabase copy;
    if (!copy.openInMemory() || !m_database->backupTo(copy))
        return false;
    // The index of folders that the closing pass once read its rows through,
    // so that a dump holds what it always held (nothing without the table).
    copy.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS filesByFolder ON files (parentPath COLLATE NOCASE);"));
    const QByteArray bytes = copy.serialized();
    copy.close();
    if (bytes.isEmpty())
        return false;
    const auto folder = kx::system::HeldFolder::open(file.parent().nativePath());
    if (!folder)
        return false;
    const auto written = kx::system::writeOwnFile(folder->descriptor(), file.name(), bytes);
    if (written && written->name != file.name()) {
        // Not the name the person chose: nothing half-right is left.
        (void)kx::system::removeOwnName(folder->descriptor(), written->name);
        return false;
    }
    return bool(written);
}

void halvaneLight::fail(const QString& message)
{
    if (failedRead.isAttached()) {
        failedRead.raise(*this, message);
        return;
    }
    throw kx::DatabaseException(QStringLiteral("The bundle inventory could not be made: ") + message);
}
