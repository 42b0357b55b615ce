// The scan's findings as text for people, and the database as a file. None of
// these change a row; each reads the database as it stands.
#include "helper/scan/halvaneProcessor.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"

#include "platform/system/OwnWrite.h"

#include <cstdio>

namespace {

// An unexpected number stays visible in the caption, so a value added to the database without a
// caption here can still be recognised in the report.
QString actionCaption(qint64 action)
{
    switch (action) {
    case halvaneProcessor::actionNone: return QStringLiteral("None");
    case halvaneProcessor::actionSign: return QStringLiteral("Codesign");
    case halvaneProcessor::actionIgnore: return QStringLiteral("Ignore");
    case halvaneProcessor::actionDelete: return QStringLiteral("To be Deleted");
    case halvaneProcessor::actionDeleted: return QStringLiteral("Deleted");
    default: return QStringLiteral("Unknown (") + QString::number(action) + QLatin1Char(')');
    }
}

QString attributeCaption(qint64 type)
{
    // The position in this list is the typeID: 0 is "Info", 7 is "File list". Reordering would
    // mislabel stored attributes. Types beyond the list, such as 9, show as their number.
    static const char* const kCaptions[] = {"Info",    "destination", "Auto Fix",  "Current",
                                            "Executable", "Language", "Local name", "File list"};
    if (type >= 0 && type < qint64(std::size(kCaptions)))
        return QString::fromLatin1(kCaptions[type]);
    return QString::number(type);
}

// Expects the single code of one log row, not a combined mask: 96, which is 32 and 64 together,
// gives an empty caption. Codes 2 and 4 share one caption on purpose of display, so the text does
// not tell them apart.
QString scanLogCaption(qint64 code)
{
    switch (code) {
    case 2:
    case 4: return QStringLiteral("\u2702\uFE0F Trim");
    case 8: return QStringLiteral("\U0001F5D1 Delete");
    case 16: return QStringLiteral("\u2795 Add");
    case 32: return QStringLiteral("\u26A0\uFE0F Warning");
    case 64: return QStringLiteral("\u26D4\uFE0F Codesign");
    // U+F8FF is a private use character that the platform's own fonts draw as a logo; other fonts
    // may show an empty box.
    case 128: return QStringLiteral("\uF8FF Mac App Store");
    case 256: return QStringLiteral("\U0001F6E1 Notarize");
    case 512: return QStringLiteral("\uF8FF\U0001F6E1 App Store & Notarize");
    default: return {};
    }
}

// A column as text: NULL gives an empty text, numbers their decimal form.
QString text(const kx::SQLiteRowSet& rows, const char* column)
{
    return rows.column(QLatin1String(column)).toString();
}

} // namespace

QString halvaneProcessor::triValueIcon(int value)
{
    switch (value) {
    case triNo: return QStringLiteral("\u274C");
    // U+FE0F asks for the coloured emoji form of the character before it, which otherwise may be
    // drawn as a plain text symbol.
    case triPartly: return QStringLiteral("\u2611\uFE0F");
    case triYes: return QStringLiteral("\u2705");
    default: return {};
    }
}

// The header line comes first even when the log is empty. A failed query shows a message and
// returns the header alone, so the text by itself does not tell the two apart.
QString halvaneProcessor::result(bool onlyCritical, bool byPath)
{
    // byPath decides the order but does not lift the onlyCritical filter. Sorting by critical is
    // left out for the filtered list, where scanLogAppend has stored 1 in each row. The final
    // rowid keeps rows that tie in the order they were logged.
    QString order;
    if (byPath)
        order = QStringLiteral("path");
    else if (onlyCritical)
        order = QStringLiteral("code DESC, message ASC");
    else
        order = QStringLiteral("critical DESC, code DESC, message ASC");
    const QString statement = (onlyCritical ? QStringLiteral("SELECT * FROM scanLog WHERE critical > 0 ORDER BY ")
                                            : QStringLiteral("SELECT * FROM scanLog ORDER BY "))
                              + order + QStringLiteral(", rowid;");
    QStringList lines;
    if (auto rows = data ? data->select(statement) : nullptr) {
        for (; !rows->atEnd(); rows->moveNext()) {
            lines.append(QStringList{text(*rows, "path"), text(*rows, "itemID"), text(*rows, "message"), text(*rows, "code")}
                             .join(kSep));
        }
        rows->close();
    } else {
        handleDatabaseError(QStringLiteral("halvaneProcessor.result"), QString());
    }
    lines.prepend(resultHeader);
    return lines.join(QLatin1Char('\n'));
}

QStringList halvaneProcessor::itemAttributes(qint64 itemID)
{
    // The id -1 stands for an item that is not in the listing and gets a single note instead of an
    // empty answer.
    if (itemID == -1)
        return {QStringLiteral("Note") + kSep + QStringLiteral("This item doesn't exist")};
    QStringList lines;
    if (!data)
        return lines;
    // The three queries stand alone: one that fails is left out without a message and the others
    // still add their lines. An id without a files row can still show attributes and log entries.
    if (auto rows = data->select(QStringLiteral("SELECT * FROM files WHERE id = ?"), {itemID})) {
        if (!rows->atEnd()) {
            lines.append(QStringLiteral("Type") + kSep + text(*rows, "displayType"));
            lines.append(QStringLiteral("baseType") + kSep + text(*rows, "itemType"));
            lines.append(QStringLiteral("Where") + kSep + text(*rows, "parentPath"));
            lines.append(QStringLiteral("Processors") + kSep + text(*rows, "architectures"));
            // The line labelled "status" shows the action column. The status column holds the
            // finding bits and is used here only for the "invisible" line.
            lines.append(QStringLiteral("status") + kSep + actionCaption(rows->column(QStringLiteral("action")).toInt64()));
            lines.append(QStringLiteral("nestedDepth") + kSep + text(*rows, "nestedDepth"));
            lines.append(QStringLiteral("bundleID") + kSep + text(*rows, "bundleID"));
            if (Tarnkit::hasBitSet(quint64(rows->column(QStringLiteral("status")).toInt64()), statusHidden))
                lines.append(QStringLiteral("invisible") + kSep + QStringLiteral("YES"));
        }
        rows->close();
    }
    if (auto rows = data->select(QStringLiteral("SELECT * FROM attributes WHERE itemID = ? ORDER BY id"), {itemID})) {
        for (; !rows->atEnd(); rows->moveNext())
            lines.append(attributeCaption(rows->column(QStringLiteral("typeID")).toInt64()) + kSep + text(*rows, "value"));
        rows->close();
    }
    if (auto rows = data->select(QStringLiteral("SELECT * FROM scanLog WHERE itemID = ? ORDER BY rowid"), {itemID})) {
        for (; !rows->atEnd(); rows->moveNext())
            lines.append(scanLogCaption(rows->column(QStringLiteral("code")).toInt64()) + kSep + text(*rows, "message"));
        rows->close();
    }
    return lines;
}

QString halvaneProcessor::itemLookupInfo(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    // Taking off only the name leaves the final "/" in place, as parentPath is stored.
    QString parent = path.left(path.size() - name.size());
    // A full path is cut back to the listing form. With rootPath "/Apps/",
    // "/Apps/Demo.app/Contents/" becomes "Demo.app/Contents/"; a path already in that form stays
    // as it is.
    if (Tarnkit::sameText(parent.left(rootPath.size()), rootPath))
        parent = parent.mid(rootPath.size());
    // The conditions on files drop log rows that belong to no file, in spite of the outer join.
    // Letter case must match here; there is no second attempt as in itemFindCore.
    auto rows = data ? data->select(QStringLiteral("SELECT * FROM scanLog LEFT OUTER JOIN files ON files.id = scanLog.itemID "
                                                   "WHERE files.parentPath = ? AND files.name = ? ORDER BY scanLog.rowid"),
                                    {parent, name})
                     : nullptr;
    if (!rows) {
        handleDatabaseError(QStringLiteral("halvaneProcessor.itemLookupInfo"), QString());
        return {};
    }
    QStringList messages;
    for (; !rows->atEnd(); rows->moveNext())
        messages.append(text(*rows, "message"));
    rows->close();
    return messages.join(QLatin1Char('\n'));
}

QStringList halvaneProcessor::itemsToDisplayInFiles()
{
    const QString place = QStringLiteral("halvaneProcessor.itemsToDisplayInFiles");
    // The prefix is cut by length, not by comparing text. With "Demo.app" it is 8 + 9 = 17
    // characters, so "Demo.app/Contents/Resources/a.txt" shows as "/Resources/a.txt", while
    // "Demo.app/Contents" itself, exactly 17 long, stays whole.
    const qsizetype prefixLength = (rootName + QStringLiteral("/Contents")).size();
    QStringList lines;
    auto appendLines = [&](kx::SQLiteRowSet& rows) {
        for (; !rows.atEnd(); rows.moveNext()) {
            QString shown = text(rows, "parentPath") + text(rows, "name");
            if (shown.size() > prefixLength)
                shown = shown.mid(prefixLength);
            // The fourth field has two meanings: the architectures when the file has some,
            // otherwise the value of the attribute that selected the row.
            QString fourth = text(rows, "architectures");
            if (fourth.isEmpty())
                fourth = text(rows, "value");
            lines.append(QStringList{shown, text(rows, "id"), text(rows, "itemType"), fourth, text(rows, "status")}.join(kSep));
        }
        rows.close();
    };
    // The condition on typeID leaves only files that carry a type 7 attribute. These lines come
    // first, then the type 9 ones, and a file with both appears in each group.
    auto rows = data ? data->select(QStringLiteral("SELECT files.*, attributes.value FROM files LEFT OUTER JOIN attributes "
                                                   "ON attributes.itemID = files.id WHERE attributes.typeID = 7 "
                                                   "ORDER BY files.id, attributes.id"))
                     : nullptr;
    // A failure here is reported, but the second group is still collected.
    if (rows)
        appendLines(*rows);
    else
        handleDatabaseError(place, QString());
    auto unclaimed = unclaimedResourcesFolders();
    if (!unclaimed) {
        handleDatabaseError(place, QString());
        return lines;
    }
    appendLines(*unclaimed);
    return lines;
}

kx::FileItem halvaneProcessor::exportDataToFile(const kx::Expected<kx::system::HeldFolder>& folder, const QString& name)
{
    if (!data || name.isEmpty())
        return {};
    // The whole database is copied into memory before the folder is touched, so an empty copy
    // leaves no file behind.
    const QByteArray bytes = data->serialized();
    if (bytes.isEmpty())
        return {};
    // Each refusal is said, so that a dump that was not made is not looked for.
    const auto say = [](const QString& line) {
        // The pointer from constData() stays valid because the temporary byte array lives until
        // the fprintf call ends.
        std::fprintf(stderr, "kxhelper: %s\n", line.toUtf8().constData());
        std::fflush(stderr);
    };
    if (!folder) {
        say(folder.error());
        return {};
    }
    // The write goes through the held descriptor, which keeps meaning the same folder even if its
    // path is renamed in the meantime.
    const auto written = kx::system::writeOwnFile(folder->descriptor(), name, bytes);
    if (!written) {
        say(folder->path() + QLatin1Char('/') + written.error());
        return {};
    }
    if (const QString note = kx::system::passedOverNote(folder->path(), *written); !note.isEmpty())
        say(note);
    // The name comes from the write's result, not from the argument, so the returned item follows
    // the name that was reported as written.
    return kx::FileItem(folder->path()).child(written->name);
}
