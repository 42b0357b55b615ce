// What this process holds open beneath a folder: the targets of its
// descriptors (/proc/self/fd), a removed item's with the kernel's
// " (deleted)" after it. A volume with any of them cannot be unmounted.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace kxtest {

inline QStringList heldBeneath(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString place = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    QStringList held;
    const QString descriptors = QStringLiteral("/proc/self/fd");
    for (const QString& name : QDir(descriptors).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors + u'/' + name).constData(), target, sizeof target);
        if (length <= 0)
            continue;
        const QString path = QFile::decodeName(QByteArray(target, int(length)));
        if (path == place || path.startsWith(place + u'/'))
            held << path;
    }
    return held;
}

} // namespace kxtest
