// The record layer: every check reaches the item database through these.
// Results come back in insertion order wherever the database would otherwise
// be free to choose (the indexes would hand rows back by name), so reports
// and checks see the listing order.
#include "helper/scan/halvaneProcessor.h"

#include "helper/run/BundleWrites.h"
#include "helper/scan/ScanServices.h"
#include "helper/scan/halvaneTransaction.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct SplitPath {
    QString parent;   // up to and including the last "/"; empty without one
    QString name;     // after the last "/"; the whole path without one
};

// The two parts always join back to the given path. "Demo.app/Contents/Info.plist" gives
// "Demo.app/Contents/" and "Info.plist"; "Demo.app" gives an empty parent; a path ending in "/"
// gives an empty name. The files table keeps its paths in the same two columns, so lookups bind
// the parts as they come.
SplitPath splitPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

// SQLite's lower() folds ASCII letters only; the searched text is folded the same way.
QString asciiLower(const QString& text)
{
    // Full Unicode folding would also change letters such as "É", which lower() leaves alone, and
    // the comparison in itemFindCore would then miss rows. Here only codes 65 to 90 move, by 32:
    // "A" (65) becomes "a" (97).
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

// Compares whole codes, not bits, so a mask that combines two of these codes is not critical.
// scanLogAppend stores the answer as 1 or 0 in the critical column, which result() filters and
// sorts by.
bool isCriticalCode(int code)
{
    return code == halvaneProcessor::statusCodesign || code == halvaneProcessor::statusMacAppStore
           || code == halvaneProcessor::statusNotarize || code == halvaneProcessor::statusAppStoreAndNotarize;
}

} // namespace

void halvaneProcessor::handleDatabaseError(const QString& place, const QString& step)
{
    // The message is read at the moment of the call, so the methods that use a transaction report
    // first and roll back afterwards; another database step in between could replace the text.
    // Without a database a fixed sentence stands in, which lets callers use this for a null data
    // pointer too.
    const QString message = data ? data->errorMessage() : QStringLiteral("The database is not open");
    QString text = QStringLiteral("Sorry an error occurred in \"") + place + QLatin1Char('"');
    text += step.isEmpty() ? QStringLiteral(".") : QStringLiteral(", while ") + step + QLatin1Char('.');
    text += QStringLiteral("\n\n") + message;
    halvaneScan::showMessage(text);
}

void halvaneProcessor::itemAttributeAdd(qint64 itemID, int type, const kx::Variant& value)
{
    halvaneTransaction unit(data.get(), halvaneTransaction::OneStatement);
    // A null data pointer skips the insert and counts as not stored, so a closed database and a
    // failed statement share one error path. The value is stored as text whatever the variant
    // held.
    const bool stored = data && data->execute(QStringLiteral("INSERT INTO attributes (itemID, typeID, value) VALUES (?, ?, ?)"),
                                              {itemID, type, value.toString()});
    if (!stored) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.itemAttributeAdd"), QString());
        unit.rollback();
    } else {
        unit.commit();
    }
}

// Only records the fix as a row; nothing on disk changes here. The path is stored beside the
// item's id, so the row can be read without a join to files.
void halvaneProcessor::itemFix(const QString& path, qint64 itemID, int type, const QString& value)
{
    halvaneTransaction unit(data.get(), halvaneTransaction::OneStatement);
    const bool stored = data && data->execute(QStringLiteral("INSERT INTO fixes (path, itemID, typeID, value) VALUES (?, ?, ?, ?)"),
                                              {path, itemID, type, value});
    if (!stored) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.itemFix"), QString());
        unit.rollback();
    } else {
        unit.commit();
    }
}

// Removes every attribute of this type from the item, duplicates included. Finding none is not an
// error and changes nothing.
void halvaneProcessor::itemAttributeRemove(qint64 itemID, int type)
{
    const QString place = QStringLiteral("halvaneProcessor.itemAttributeRemove");
    std::unique_ptr<kx::SQLiteRowSet> rows =
        data ? data->select(QStringLiteral("SELECT id FROM attributes WHERE itemID = ? AND typeID = ? ORDER BY id"),
                            {itemID, type})
             : nullptr;
    if (!rows) {
        handleDatabaseError(place, QString());
        return;
    }
    // A failed delete does not stop the loop; the remaining rows are still tried, and the user
    // sees one message however many deletes failed.
    bool failed = false;
    for (; !rows->atEnd(); rows->moveNext()) {
        if (!data->execute(QStringLiteral("DELETE FROM attributes WHERE id = ?"), {rows->column(QStringLiteral("id"))}))
            failed = true;
    }
    rows->close();
    if (failed)
        handleDatabaseError(place, QString());
}

// A finding lands in up to three places: a scanLog row, the bits of resultCode for the whole scan,
// and the status bits of the item's files row. All three take the same code, so a new code needs a
// bit of its own.
void halvaneProcessor::scanLogAppend(int code, const QString& message, const QString& path, qint64 itemID)
{
    const QString place = QStringLiteral("halvaneProcessor.scanLogAppend");
    {
        // The inner braces end this unit before the files row is edited, so the log entry and the
        // status change are separate steps.
        halvaneTransaction unit(data.get(), halvaneTransaction::OneStatement);
        const bool stored =
            data && data->execute(QStringLiteral("INSERT INTO scanLog (code, message, path, itemID, critical) VALUES (?, ?, ?, ?, ?)"),
                                  {code, message, path, itemID, isCriticalCode(code) ? 1 : 0});
        // A failed insert is reported but does not end the method: resultCode and the item's
        // status still take the code.
        if (!stored) {
            handleDatabaseError(place, QString());
            unit.rollback();
        } else {
            unit.commit();
        }
    }

    // A negative result code is a verdict the checks assigned (-25: the main
    // executable cannot be kept); ORing later findings into it would turn it
    // into another number and the verdict would be lost.
    if (resultCode >= 0)
        resultCode = qint64(Tarnkit::setBit(quint64(resultCode), quint64(code), true));

    // A negative itemID marks a finding without a files row. It is already in the log and in
    // resultCode by now, so nothing is left to do.
    if (itemID < 0 || !data)
        return;
    std::unique_ptr<kx::SQLiteRowSet> row =
        data->select(QStringLiteral("SELECT id, status FROM files WHERE id = ?"), {itemID});
    if (!row) {
        handleDatabaseError(place, QString());
        return;
    }
    // An id without a files row is accepted silently; the log entry keeps the id all the same.
    if (row->atEnd()) {
        row->close();
        return;
    }
    // The new code is added to the bits already there: status 32 with code 64 becomes 96, and
    // logging code 64 again leaves 96.
    const quint64 status = quint64(row->column(QStringLiteral("status")).toInt64());
    // The row has to be put into edit mode before the column is set, and the change reaches the
    // database with update().
    row->edit();
    row->setColumn(QStringLiteral("status"), qint64(Tarnkit::setBit(status, quint64(code), true)));
    if (!row->update()) {
        // The row set keeps its own message; show that one.
        halvaneScan::showMessage(QStringLiteral("Sorry an error occurred in \"") + place + QStringLiteral("\".\n\n")
                                 + row->errorMessage());
    }
    row->close();
}

// Returns an open row set standing on the first match, which the caller reads and closes. Null
// means either no match or a failure; only a failure shows a message. With several matches the
// lowest id comes first.
std::unique_ptr<kx::SQLiteRowSet> halvaneProcessor::itemFindCore(const QString& path)
{
    const QString place = QStringLiteral("halvaneProcessor.itemFindCore");
    if (!data) {
        handleDatabaseError(place, QString());
        return nullptr;
    }
    const SplitPath split = splitPath(path);
    // As written first, then ignoring the letter case of ASCII letters.
    const std::pair<QString, QList<kx::Variant>> queries[] = {
        {QStringLiteral("SELECT * FROM files WHERE parentPath = ? AND name = ? ORDER BY id"), {split.parent, split.name}},
        {QStringLiteral("SELECT * FROM files WHERE lower(parentPath) = ? AND lower(name) = ? ORDER BY id"),
         {asciiLower(split.parent), asciiLower(split.name)}},
    };
    // The second query runs only when the first finds nothing. If a folder holds "Readme" and
    // "README", asking for "README" gets exactly that row, even when "Readme" has the lower id.
    for (const auto& [query, values] : queries) {
        std::unique_ptr<kx::SQLiteRowSet> rows = data->select(query, values);
        if (!rows) {
            handleDatabaseError(place, QString());
            return nullptr;
        }
        if (!rows->atEnd())
            return rows;
        rows->close();
    }
    return nullptr;
}

// Lists direct children only, because parentPath is compared as a whole. The stored value ends in
// "/", so the slash is added when the caller left it out. An empty list can mean an empty folder
// or a failed query.
QStringList halvaneProcessor::itemsInFolder(const QString& folder)
{
    const QString parent = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    std::unique_ptr<kx::SQLiteRowSet> rows =
        data ? data->select(QStringLiteral("SELECT * FROM files WHERE parentPath = ? ORDER BY id"), {parent}) : nullptr;
    if (!rows) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.itemsInFolder"), QString());
        return {};
    }
    QStringList lines;
    for (; !rows->atEnd(); rows->moveNext()) {
        // Readers depend on the position of these fields: name, id, itemType, displayType, status.
        // A new field belongs at the end.
        lines.append(QStringList{rows->column(QStringLiteral("name")).toString(),
                                 rows->column(QStringLiteral("id")).toString(),
                                 rows->column(QStringLiteral("itemType")).toString(),
                                 rows->column(QStringLiteral("displayType")).toString(),
                                 rows->column(QStringLiteral("status")).toString()}
                         .join(kSep));
    }
    rows->close();
    return lines;
}

// The folder must come without a final "/", unlike in itemsInFolder: "Contents/" would be searched
// as "Contents//" and match nothing.
QStringList halvaneProcessor::itemsOfTypeInFolder(const QString& folder, const QString& displayType)
{
    std::unique_ptr<kx::SQLiteRowSet> rows =
        data ? data->select(QStringLiteral("SELECT name FROM files WHERE parentPath = ? AND displayType = ? ORDER BY id"),
                            {folder + QLatin1Char('/'), displayType})
             : nullptr;
    if (!rows) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.itemsOfTypeInFolder"), QString());
        return {};
    }
    QStringList names;
    for (; !rows->atEnd(); rows->moveNext())
        names.append(rows->columnAt(0).toString());
    rows->close();
    return names;
}

// Type 1 is the attribute that attributeCaption labels "destination". The outer join keeps a file
// without one, with a NULL value that reads as empty text. The result is therefore empty for an
// unknown file, a file without a destination and a failed query alike.
QString halvaneProcessor::symlinkDestination(const QString& folder, const QString& name, qint64 /*itemID*/)
{
    std::unique_ptr<kx::SQLiteRowSet> rows =
        data ? data->select(QStringLiteral("SELECT files.*, attributes.value FROM files LEFT OUTER JOIN attributes "
                                           "ON attributes.itemID = files.id AND attributes.typeID = 1 "
                                           "WHERE files.parentPath = ? AND files.name = ? ORDER BY files.id, attributes.id"),
                            {folder + QLatin1Char('/'), name})
             : nullptr;
    if (!rows) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.symlinkDestination"), QString());
        return {};
    }
    const QString destination = rows->atEnd() ? QString() : rows->column(QStringLiteral("value")).toString();
    rows->close();
    return destination;
}

// Returns the first column of the first row, not the number of rows, so the statement must do the
// counting itself, as SELECT COUNT(*) does. A failure shows a message and also gives 0.
qint64 halvaneProcessor::recordCount(const QString& statement, const QList<kx::Variant>& values)
{
    std::unique_ptr<kx::SQLiteRowSet> rows = data ? data->select(statement, values) : nullptr;
    if (!rows) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.recordCount"), QString());
        return 0;
    }
    const qint64 count = rows->atEnd() ? 0 : rows->columnAt(0).toInt64();
    rows->close();
    return count;
}

kx::FileItem halvaneProcessor::trueFolderitem(const QString& path)
{
    const SplitPath split = splitPath(path);
    // Listing paths start with rootName and need rootPath in front; other paths are used as they
    // are. With rootPath "/Apps/" and rootName "Demo.app", the parent "Demo.app/Contents/" becomes
    // "/Apps/Demo.app/Contents/". rootPath is joined without a separator, so it must end in "/".
    QString parent = split.parent;
    if (Tarnkit::startsWithText(parent, rootName))
        parent = rootPath + parent;
    parent.replace(QStringLiteral("//"), QStringLiteral("/"));
    // An embedded NUL would end the path early once it reaches the system as a C string, and a
    // different folder would be meant.
    if (parent.isEmpty() || parent.contains(QChar(0))) {
        halvaneScan::showMessage(QStringLiteral("Invalid path\n\n") + parent);
        return {};
    }
    // Only the folder has to exist. The child is not tested here, so callers must check it
    // themselves.
    const kx::FileItem folder(parent);
    if (!folder.exists())
        return {};
    return folder.child(split.name);
}

// The hold is made on first use and then shared by later calls through run.writes. A failure is
// returned without being stored, so the next call tries again.
kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> halvaneProcessor::bundleWrites()
{
    if (!run.writes) {
        const QString root = QDir::cleanPath(rootPath + rootName);
        const QFileInfo info(root);
        // When the scanned root is a single file, its containing folder is held instead. A root
        // that does not exist also fails isDir() and takes that path.
        auto held = kxhelper::BundleWrites::hold(info.isDir() ? root : info.path());
        if (!held)
            return kx::unexpected(held.error());
        run.writes = *held;
    }
    return run.writes;
}

// Shows no message itself: null means no database or a failed query, and the caller reports it.
// The caller also closes the rows. A file with two type 9 attributes appears twice.
std::unique_ptr<kx::SQLiteRowSet> halvaneProcessor::unclaimedResourcesFolders()
{
    if (!data)
        return nullptr;
    return data->select(QStringLiteral("SELECT files.*, attributes.value FROM files JOIN attributes "
                                       "ON attributes.itemID = files.id WHERE attributes.typeID = 9 "
                                       "ORDER BY files.id, attributes.id"));
}

QString halvaneProcessor::likeBelowPattern(const QString& path)
{
    QString escaped = path;
    // Backslashes must be doubled first; done later, this would also double the ones added for "%"
    // and "_" and undo their escaping. "My_App/100%" becomes "My\_App/100\%/%", where only the
    // last "%" is a wildcard.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped + QStringLiteral("/%");
}

namespace {

// Both methods below ask this same question, which keeps the placeholders and the bound values in
// step: three of each for a path with "/", one of each without.
bool nestedFolder(const QString& path)
{
    return path.contains(QLatin1Char('/'));
}

} // namespace

// The LIKE test decides what matches; the range only narrows the rows it has to look at. For
// "App.app/Contents", the parent "App.app/Contents/MacOS/" lies inside the range, while
// "App.app/Contents-old/" falls before it, since "-" sorts below "/".
QString halvaneProcessor::belowFolderCondition(const QString& path)
{
    const QString like = QStringLiteral("parentPath LIKE ?") + QLatin1String(kLikeEscapeClause);
    if (!nestedFolder(path))
        return like;
    return QStringLiteral("lower(parentPath) >= lower(?) AND lower(parentPath) < lower(?) AND ") + like;
}

// The values must be bound in this order, directly where belowFolderCondition stands in the
// statement. They are passed unfolded because the condition applies lower() itself.
QList<kx::Variant> halvaneProcessor::belowFolderValues(const QString& path)
{
    if (!nestedFolder(path))
        return {likeBelowPattern(path)};
    // Every text that begins with path + "/" sorts from there up to, not
    // including, path + "0": texts compare by their UTF-8 bytes, and "0" is
    // the byte after "/".
    return {path + QLatin1Char('/'), path + QLatin1Char('0'), likeBelowPattern(path)};
}
