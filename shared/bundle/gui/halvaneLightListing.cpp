// Processing one listing of the inventory: each line of file's output becomes
// a files row, classified from file's wording, and carries the id of the
// innermost bundle that holds it; after the last waiting listing a closing
// pass mends the few rows that a bundle listed after them also holds.
#include "shared/bundle/gui/halvaneLight.h"
#include "shared/bundle/gui/halvaneLightBundleRows.h"
#include "shared/bundle/gui/halvaneLightNames.h"
#include "shared/bundle/gui/halvaneLightRowWriter.h"

#include "shared/bundle/BundleListing.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/SQLiteStatement.h"
#include "platform/system/UniformTypes.h"

#include <QFile>
#include <QHash>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const QString kArchitectureMarker = QStringLiteral(" (for architecture ");

QString typeDescription(const QString& extension)
{
    return kx::system::uti::description(Tarnkit::UTIForExtension(extension));
}

struct Row {
    QString path;
    QString name;
    QString info;
    int itemType = 8;
    int attribs = 0;
};

// The listing's own item at a path as file prints it: the item's path, or
// empty when the listing holds none. Without the paths the listing handed to
// file, the disk answers.
QString listedPath(const halvaneLightNames& names, const QString& printed)
{
    if (names.isEmpty())
        return kx::FileItem(printed).exists() ? printed : QString();
    const qsizetype index = names.find(printed);
    return index < 0 ? QString() : names.paths()[index];
}

// The kit's comparisons that ignore letter case, asked only where the
// lengths allow a match: a character folds to one character, so a text of
// another length never matches, and the thousands of rows of plain files
// are spared the folding.
bool sameText(const QString& text, const QString& other)
{
    return text.size() == other.size() && Tarnkit::sameText(text, other);
}

bool startsWithText(const QString& text, const QString& prefix)
{
    return text.size() >= prefix.size() && Tarnkit::startsWithText(text, prefix);
}

bool containsText(const QString& text, QLatin1String part)
{
    return text.size() >= part.size() && text.contains(part, Qt::CaseInsensitive);
}

// The classification of one line; false when the line gives no row (a
// repeated Mach-O path).
bool classify(Row& row, QString& lastMachO, const halvaneLightNames& known)
{
    const QString& name = row.name;
    const QString& info = row.info;
    const bool directory = sameText(info, QStringLiteral("directory"));
    if (directory && !name.contains(QLatin1Char('.'))) {
        row.itemType = 0;
        if (sameText(name, QStringLiteral("_CodeSignature")) || sameText(name, QStringLiteral("_MASReceipt")))
            row.attribs = 16;
        row.info = QStringLiteral("directory");
        return true;
    }
    if (directory) {
        const QString extension = Tarnkit::nameExtension(name);
        if (sameText(extension, QStringLiteral("lproj"))) {
            row.itemType = 2;
            row.info = halvaneLight::kTypeLanguagePack();
            return true;
        }
        const QString identifier = Tarnkit::UTIForExtension(extension);
        if (kx::system::uti::conformsTo(identifier, QStringLiteral("com.apple.bundle")))
            row.itemType = 1;
        else if (kx::system::uti::conformsTo(identifier, QStringLiteral("com.apple.package")))
            row.itemType = 2;
        else
            row.itemType = 0;
        const QString description = kx::system::uti::description(identifier);
        row.info = description.isEmpty() ? QStringLiteral("directory") : Tarnkit::titleCaseWords(description);
        return true;
    }
    if (info.contains(QLatin1String("ar archive"))) {
        row.itemType = 8;
        return true;
    }
    if (info.contains(QLatin1String("Mach-O"))) {
        if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1String("(for architecture "))) {
            // One architecture of a universal file: it leads back to the
            // file itself, unless the listing holds a file of that very name.
            if (row.path.isEmpty())
                return false;
            if (listedPath(known, printedPath(row.path)).isEmpty()) {
                const qsizetype slash = row.path.lastIndexOf(QLatin1Char('/'));
                const QString last = row.path.mid(slash + 1);
                const QString universal = row.path.left(slash + 1) + last.left(last.indexOf(kArchitectureMarker));
                const kx::FileItem file(listedPath(known, printedPath(universal)));
                if (!file.isNull()) {
                    row.path = file.nativePath();
                    row.name = file.name();
                }
            }
        }
        if (row.path == lastMachO)
            return false;
        lastMachO = row.path;
        row.itemType = 4;
        if (row.name.contains(QLatin1Char('.'))) {
            const QString description = typeDescription(Tarnkit::nameExtension(row.name));
            if (!description.isEmpty())
                row.info = description;
        } else {
            row.info = QStringLiteral("Mach-O Executable");
        }
        return true;
    }
    if (startsWithText(info, QStringLiteral("symbolic link to "))) {
        row.itemType = 7;
        row.info = QStringLiteral("Symbolic Link");
        return true;
    }
    if (startsWithText(info, QStringLiteral("broken symbolic link to "))) {
        row.itemType = 7;
        row.attribs = 16;
        return true;
    }
    if (containsText(info, QLatin1String("PEF executable"))
        || containsText(info, QLatin1String("executable for MS Windows"))
        || sameText(name, QStringLiteral("Icon\r"))) {
        row.attribs = 16;
        return true;
    }
    if (sameText(name, QStringLiteral(".DS_Store")) || startsWithText(name, QStringLiteral(".git"))) {
        row.attribs = 16;
        return true;
    }
    return true;
}

} // namespace

void halvaneLight::processResult()
{
    if (!m_database) {
        m_database = std::make_unique<kx::SQLiteDatabase>();
        m_bundleRows = std::make_unique<BundleRows>();
        // Nothing is said here: the first row that cannot be stored tells.
        if (m_database->openInMemory()) {
            m_database->execute(QStringLiteral(
                "CREATE TABLE files ( id INTEGER PRIMARY KEY, actualPath TEXT, parentPath TEXT, name TEXT, itemType "
                "INTEGER, bundleID INTEGER, info TEXT, depth INTEGER, attribs INTEGER );"));
            m_database->execute(
                QStringLiteral("CREATE TABLE meta ( id INTEGER PRIMARY KEY, fileID INTEGER, key TEXT, value TEXT );"));
        }
    }
    QString error;
    const bool stored = storeRows(*m_listing, error);
    m_currentRPL = 0;
    if (!stored) {
        fail(error);
        return;
    }

    if (!m_itemsToRead.isEmpty()) {
        const auto next = m_itemsToRead.takeFirst();
        m_currentItem = next.first;
        m_currentSubFolderPath = next.second;
        m_currentRPL = int(m_currentItem.parent().nativePath().size()) + 1;
        startListing(false);
        return;
    }
    finalPass();
    m_exitStatus = completed;
    completedRead.raise(*this);
}

void halvaneLight::prepareNames(const BundleListing& listing)
{
    m_names = std::make_unique<halvaneLightNames>(listing.paths(), m_currentRPL, m_currentSubFolderPath);
}

bool halvaneLight::storeRows(const BundleListing& listing, QString& error)
{
    // Worked out while file ran, unless the listing ended in the call.
    if (!m_names || m_names->paths().constData() != listing.paths().constData()
        || m_names->rootLength() != m_currentRPL || m_names->subFolderPath() != m_currentSubFolderPath)
        prepareNames(listing);
    // Kept until the next listing: freeing its thousands of texts is work
    // the completion need not wait for.
    const halvaneLightNames* const names = m_names.get();
    BundleRows& bundleRows = *m_bundleRows;
    // What a refused listing leaves behind goes with its rows.
    const qsizetype openBefore = bundleRows.open.size();
    QList<std::pair<QString, std::optional<qint64>>> bundlesBefore;
    auto refused = [&](bool transaction) {
        error = m_database->errorMessage();
        if (transaction)
            m_database->rollback();
        bundleRows.open.resize(openBefore);
        for (auto it = bundlesBefore.crbegin(); it != bundlesBefore.crend(); ++it) {
            if (it->second)
                bundleRows.bundles.insert(it->first, *it->second);
            else
                bundleRows.bundles.remove(it->first);
        }
        bundleRows.forgetAnswers();
        return false;
    };

    QString lastMachO;
    const bool transaction = m_database->begin();
    halvaneLightRowWriter writer(*m_database, transaction);
    if (!writer.isValid())
        return refused(transaction);
    const QString output = listing.output();
    halvaneLightLines lines(output, *names);
    halvaneLightLines::Line line;
    int lastFolder = -1;
    QString lastParentPath;
    while (lines.next(line)) {
        Row row;
        const qsizetype index = line.index;
        row.path = line.path;
        row.info = line.info;

        halvaneLightNames::Item unlisted;
        const halvaneLightNames::Item& item = index >= 0 ? names->item(index) : (unlisted = names->itemFor(row.path));
        row.name = item.name;
        const QString listedPath = row.path;
        if (!classify(row, lastMachO, *names))
            continue;
        // Items of a folder come one after another: its entry is looked up
        // once for each run of them.
        if (lastFolder < 0 || item.parentPath != lastParentPath) {
            lastFolder = bundleRows.folderOf(item.parentPath);
            lastParentPath = item.parentPath;
        }
        const int folder = lastFolder;
        const qint64 bundle = bundleRows.bundleOf(folder);
        // The texts prepared from the names, unless the line led elsewhere.
        const bool samePath = row.path.constData() == listedPath.constData();
        const bool sameName = row.name.constData() == item.name.constData();
        if (!writer.add({m_index, samePath ? item.pathUtf8 : row.path.toUtf8(), item.parentPathUtf8,
                         sameName ? item.nameUtf8 : row.name.toUtf8(), row.itemType, bundle, row.info, item.depth,
                         row.attribs}))
            return refused(transaction);
        bundleRows.open.append({m_index, folder, bundle});
        if (row.itemType == 1) {
            const QString key = BundleRows::folded(item.parentPath + row.name) + u'/';
            const auto previous = bundleRows.bundles.constFind(key);
            bundlesBefore.append({key, previous == bundleRows.bundles.constEnd() ? std::nullopt
                                                                                 : std::optional(previous.value())});
            bundleRows.addBundle(item.parentPath + row.name, m_index);
        }
        ++m_index;
    }
    if (!writer.flush() || (transaction && !m_database->commit()))
        return refused(transaction);
    return true;
}

void halvaneLight::finalPass()
{
    BundleRows& bundleRows = *m_bundleRows;
    bundleRows.forgetAnswers();
    QList<BundleRows::Row> stillOpen;
    QList<std::pair<qint64, qint64>> mended; // row id, bundle id
    for (const BundleRows::Row& row : std::as_const(bundleRows.open)) {
        const qint64 bundle = bundleRows.bundleOf(row.folder);
        if (bundle != row.bundle)
            mended.append({row.id, bundle});
        // A row some bundle holds keeps it; the others wait for later reads.
        if (bundle == 0)
            stillOpen.append(row);
    }
    bundleRows.open = stillOpen;
    if (mended.isEmpty())
        return;
    m_database->begin();
    bool written = true;
    for (const auto& [id, bundle] : std::as_const(mended))
        written = m_database->execute(QStringLiteral("UPDATE files SET bundleID = ? WHERE id = ?"), {bundle, id})
                  && written;
    if (written)
        m_database->commit();
    else
        m_database->rollback();
}

void halvaneLight::indexForLookups()
{
    if (!m_database)
        return;
    // The checks look items up by path, one statement per link or required
    // item, and the files of one kind in one bundle, one statement per
    // bundle: without an index each would read the whole table.
    m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS filesByPath ON files (actualPath);"));
    m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS filesByFoldedPath ON files (lower(actualPath));"));
    m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS filesByBundle ON files (bundleID, itemType);"));
}
