// Processing one listing of the inventory: each line of file's output becomes
// a files row, classified from file's wording; after the last waiting listing
// a closing pass gives every row the id of the innermost bundle that holds it.
#include "app/document/preflight/halvaneLight.h"

#include "shared/bundle/BundleListing.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/UniformTypes.h"

#include <QFile>
#include <QHash>

namespace {

const QString kArchitectureMarker = QStringLiteral(" (for architecture ");

// A path as file writes it before its ":": control bytes as \ooo.
QString printedPath(const QString& path)
{
    bool plain = true;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            plain = false;
            break;
        }
    }
    if (plain)
        return path;
    QString out;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char('\\') + QString::number(c.unicode(), 8).rightJustified(3, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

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
// empty when the listing holds none. `known` maps the paths the listing
// handed to file (as file prints them) to the paths themselves; without them
// the disk answers.
QString listedPath(const QHash<QString, QString>& known, const QString& printed)
{
    if (known.isEmpty())
        return kx::FileItem(printed).exists() ? printed : QString();
    return known.value(printed);
}

// The classification of one line; false when the line gives no row (a
// repeated Mach-O path).
bool classify(Row& row, QString& lastMachO, const QHash<QString, QString>& known)
{
    using Tarnkit::sameText;
    using Tarnkit::startsWithText;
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
    if (info.contains(QLatin1String("PEF executable"), Qt::CaseInsensitive)
        || info.contains(QLatin1String("executable for MS Windows"), Qt::CaseInsensitive)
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

bool halvaneLight::storeRows(const BundleListing& listing, QString& error)
{
    // file names the paths it was handed; the longest of them that a ":"
    // follows is the name, so a name that holds ":" keeps its row.
    QHash<QString, QString> known;
    known.reserve(listing.paths().size());
    for (const QString& path : listing.paths())
        known.insert(printedPath(path), path);

    const QString insert = QStringLiteral(
        "INSERT INTO files (id, actualPath, parentPath, name, itemType, bundleID, info, depth, attribs) "
        "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)");
    QString lastMachO;
    const bool transaction = m_database->begin();
    const QString output = listing.output();
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype end = output.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = output.size();
        const QString line = output.mid(at, end - at);
        at = end + 1;
        if (!line.startsWith(QLatin1Char('/')))
            continue;

        Row row;
        qsizetype colon = -1;
        for (qsizetype i = line.lastIndexOf(QLatin1Char(':')); i > 0; i = line.lastIndexOf(QLatin1Char(':'), i - 1)) {
            const auto found = known.constFind(line.left(i));
            if (found != known.constEnd()) {
                colon = i;
                row.path = found.value();
                break;
            }
        }
        if (colon < 0) {
            colon = line.indexOf(QLatin1Char(':'));
            row.path = colon < 0 ? line : line.left(colon);
        }
        row.info = colon < 0 ? QString() : Tarnkit::trimmedOf(line.mid(colon + 1), u" \t\r\n\v\f");

        const QString relative = row.path.size() > m_currentRPL ? row.path.mid(m_currentRPL) : QString();
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        row.name = relative.mid(slash + 1);
        const QString parentPath = m_currentSubFolderPath + relative.left(slash + 1);
        if (!classify(row, lastMachO, known))
            continue;
        const qint64 depth = parentPath.isEmpty() ? 0 : parentPath.count(QLatin1Char('/')) + 1;
        if (!m_database->execute(insert, {m_index, row.path, parentPath, row.name, row.itemType, row.info, depth,
                                          row.attribs})) {
            error = m_database->errorMessage();
            if (transaction)
                m_database->rollback();
            return false;
        }
        ++m_index;
    }
    if (transaction && !m_database->commit()) {
        error = m_database->errorMessage();
        m_database->rollback();
        return false;
    }
    return true;
}

void halvaneLight::finalPass()
{
    // Folders compared as LIKE compares them (ASCII case folded): each
    // bundle's update below then reads only the rows under it, not the whole
    // table. Made once the rows are in (cheaper than keeping it up while
    // they arrive); this pass runs on the main thread.
    m_database->execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS filesByFolder ON files (parentPath COLLATE NOCASE);"));
    const auto bundles =
        m_database->select(QStringLiteral("SELECT id, parentPath, name FROM files WHERE itemType = 1 ORDER BY id DESC"));
    if (!bundles)
        return;
    const QString update = QStringLiteral(
        "UPDATE files SET bundleID = ? WHERE bundleID = 0 AND parentPath LIKE ? ESCAPE '\\'");
    for (; !bundles->atEnd(); bundles->moveNext()) {
        const qint64 id = bundles->columnAt(0).toInt64();
        const QString path = bundles->columnAt(1).toString() + bundles->columnAt(2).toString();
        m_database->begin();
        if (m_database->execute(update, {id, likeBelow(path)}))
            m_database->commit();
        else
            m_database->rollback();
    }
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
