// A private HOME, emulated root and attribute store for the fuzz targets
// whose readers touch the user's folders (tokens, settings, Application
// Support): made once per process under the temporary folder, so inputs never
// reach the real ones.
// Each input gets a fresh, empty work folder below it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace kxfuzz {

// The private HOME (also KX_ROOT's parent); the same for the whole run.
inline const QString& privateHome()
{
    static const QString home = [] {
        static QTemporaryDir base(QDir::tempPath() + QStringLiteral("/kx-fuzz-XXXXXX"));
        if (!base.isValid())
            std::abort();
        const QString path = base.path();
        QDir().mkpath(path + QStringLiteral("/home/Library/Application Support"));
        QDir().mkpath(path + QStringLiteral("/home/Library/Caches"));
        QDir().mkpath(path + QStringLiteral("/root"));
        qputenv("HOME", QFile::encodeName(path + QStringLiteral("/home")));
        qputenv("KX_ROOT", QFile::encodeName(path + QStringLiteral("/root")));
        qputenv("KX_XATTR_STORE", QFile::encodeName(path + QStringLiteral("/attributes")));
        return path + QStringLiteral("/home");
    }();
    return home;
}

// Where attributes too large for the file system are kept for the run.
inline QString attributeStore()
{
    return QFileInfo(privateHome()).path() + QStringLiteral("/attributes");
}

// Where an extraction or installation records itself while it runs, so that
// the next one can tell what a killed run left (written by design).
inline QString runRecords()
{
    return privateHome() + QStringLiteral("/Library/Caches/RunRecords");
}

// An empty folder for one input (the previous input's is removed first).
inline QString freshWorkFolder()
{
    const QString folder = QDir(privateHome()).absoluteFilePath(QStringLiteral("../work"));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        std::abort();
    return QDir::cleanPath(folder);
}

// Writes one input's bytes to a file of that name outside the work folder.
inline QString inputFile(const QString& name, const QByteArray& bytes)
{
    const QString folder = QDir::cleanPath(QDir(privateHome()).absoluteFilePath(QStringLiteral("../input")));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

} // namespace kxfuzz
