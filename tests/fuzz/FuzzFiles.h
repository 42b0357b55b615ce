// Files the fuzz targets lay out for a reader, and what they find afterwards.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace kxfuzz {

// A target that cannot lay out its input has nothing to test: it stops.
inline void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// Every item below `folder` but inside `except`, with its size, sorted.
inline QStringList listing(const QString& folder, const QString& except)
{
    QStringList items;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != except && !path.startsWith(except + QLatin1Char('/')))
            items << path + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    items.sort();
    return items;
}

} // namespace kxfuzz
