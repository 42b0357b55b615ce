/*
 * Runs SQL on a processor's database and copies the results into plain FileRow values and strings
 * that a test can compare. The two readers of the files table share one column mapping in readRow,
 * while the attribute and log readers join two columns into one string per row. The row loops test
 * the result pointer before each use, so a query that gives no row set ends as an empty list.
 */
#include "tests/helper/scan/ScanTestSupport.h"

namespace kxtest {

namespace {

// A NULL column becomes the text "<null>", so a test can tell it from an empty string or a 0.
QString orNull(const kx::Variant& value)
{
    return value.isNil() ? QStringLiteral("<null>") : value.toString();
}

FileRow readRow(const kx::SQLiteRowSet& rows)
{
    FileRow row;
    row.id = rows.column("id").toInt64();
    row.parentPath = rows.column("parentPath").toString();
    row.name = rows.column("name").toString();
    row.displayType = rows.column("displayType").toString();
    row.itemType = rows.column("itemType").toInt64();
    row.status = rows.column("status").toInt64();
    row.architectures = orNull(rows.column("architectures"));
    row.nestedDepth = orNull(rows.column("nestedDepth"));
    row.action = rows.column("action").toInt64();
    row.actionValue = rows.column("actionValue").toString();
    row.permissions = rows.column("permissions").toString();
    return row;
}

} // namespace

FileRow fileRow(halvaneProcessor& processor, const QString& relativePath)
{
    // For "a/b.txt" the slash is at 1, giving parentPath "a/" and name "b.txt". Without a slash
    // the index is -1, so the parent is empty and the name is the whole path.
    const qsizetype slash = relativePath.lastIndexOf('/');
    auto rows = processor.data->select("SELECT * FROM files WHERE parentPath = ? AND name = ?",
                                       {relativePath.left(slash + 1), relativePath.mid(slash + 1)});
    EXPECT_TRUE(rows && rows->rowCount() == 1) << "no single row for " << relativePath.toStdString();
    // The EXPECT above does not stop the test, so a missing row gives a default FileRow here
    // instead of a read past the end.
    return rows && !rows->atEnd() ? readRow(*rows) : FileRow{};
}

QList<FileRow> allRows(halvaneProcessor& processor)
{
    QList<FileRow> result;
    auto rows = processor.data->select("SELECT * FROM files ORDER BY id");
    for (; rows && !rows->atEnd(); rows->moveNext())
        result.append(readRow(*rows));
    return result;
}

QStringList attributesOf(halvaneProcessor& processor, qint64 itemID)
{
    QStringList result;
    auto rows = processor.data->select("SELECT typeID, value FROM attributes WHERE itemID = ? ORDER BY id", {itemID});
    for (; rows && !rows->atEnd(); rows->moveNext())
        result.append(rows->columnAt(0).toString() + "=" + rows->columnAt(1).toString());
    return result;
}

QStringList logOf(halvaneProcessor& processor, qint64 itemID)
{
    QStringList result;
    auto rows = processor.data->select("SELECT code, message FROM scanLog WHERE itemID = ? ORDER BY rowid", {itemID});
    for (; rows && !rows->atEnd(); rows->moveNext())
        result.append(rows->columnAt(0).toString() + ":" + rows->columnAt(1).toString());
    return result;
}

std::unique_ptr<halvaneProcessor> freshProcessor()
{
    auto processor = std::make_unique<halvaneProcessor>();
    processor->scan(QString(), true);
    return processor;
}

} // namespace kxtest
