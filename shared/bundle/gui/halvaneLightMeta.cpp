// Annotations of inventory rows: meta rows of key and value texts, found by
// the item's place on disk or by its path inside the bundle, optionally with
// everything listed below it.
#include "shared/bundle/gui/halvaneLight.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

// Paths are bound as LIKE patterns with their wildcards escaped, so
// "A_B.app" never claims the rows of "AxB.app".
QString halvaneLight::likeBelow(const QString& path)
{
    QString out;
    out.reserve(path.size() + 2);
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QStringLiteral("/%");
}

void halvaneLight::writeMeta(const QString& where, const QList<kx::Variant>& values, const QList<kx::Pair>& pairs)
{
    const auto rows = m_database->select(QStringLiteral("SELECT id FROM files WHERE ") + where, values);
    if (!rows)
        return;
    const QString insert = QStringLiteral("INSERT INTO meta (id, fileID, key, value) VALUES (?, ?, ?, ?)");
    for (; !rows->atEnd(); rows->moveNext()) {
        const qint64 fileID = rows->columnAt(0).toInt64();
        for (const kx::Pair& pair : pairs) {
            ++m_metaIndex;
            // A refused row costs its id and nothing else.
            m_database->execute(insert, {m_metaIndex, fileID, pair.left.toString(), pair.right.toString()});
        }
    }
}

void halvaneLight::addMetaToFile(const kx::FileItem& file, bool recursive, const QList<kx::Pair>& pairs)
{
    if (!m_database)
        throw kx::NilObjectException(QStringLiteral("halvaneLight.addMetaToFile: the inventory has no database"));
    if (file.isNull())
        throw kx::NilObjectException(QStringLiteral("halvaneLight.addMetaToFile: no file"));
    const QString path = file.nativePath();
    writeMeta(QStringLiteral("actualPath = ?"), {path}, pairs);
    if (recursive)
        writeMeta(QStringLiteral("actualPath LIKE ? ESCAPE '\\'"), {likeBelow(path)}, pairs);
}

void halvaneLight::addMetaToPath(const QString& path, bool recursive, const QList<kx::Pair>& pairs)
{
    if (!m_database)
        throw kx::NilObjectException(QStringLiteral("halvaneLight.addMetaToPath: the inventory has no database"));
    QString normal = path;
    if (normal.startsWith(QLatin1Char('/')))
        normal.remove(0, 1);
    if (normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString parent = normal.left(slash + 1);
    const QString name = normal.mid(slash + 1);
    writeMeta(QStringLiteral("parentPath = ? AND name = ?"), {parent, name}, pairs);
    if (recursive)
        writeMeta(QStringLiteral("parentPath LIKE ? ESCAPE '\\'"), {likeBelow(normal)}, pairs);
}
