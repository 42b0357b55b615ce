#include "platform/security/KeychainSearchList.h"

#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

namespace kx::security {

namespace {

QMutex& locationLock()
{
    static QMutex lock;
    return lock;
}

QString& locationOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString KeychainSearchList::keychainsFolder()
{
    QMutexLocker locker(&locationLock());
    return locationOverride().isEmpty() ? system::folders::keychains() : locationOverride();
}

void KeychainSearchList::setKeychainsFolder(const QString& folder)
{
    QMutexLocker locker(&locationLock());
    locationOverride() = folder;
}

QString KeychainSearchList::searchListFile()
{
    return QDir(keychainsFolder()).filePath(QStringLiteral("search-list"));
}

QString KeychainSearchList::loginKeychainPath()
{
    return QDir(keychainsFolder()).filePath(QStringLiteral("login.keychain-db"));
}

QString KeychainSearchList::systemKeychainPath()
{
    return QDir(system::folders::systemLibrary()).filePath(QStringLiteral("Keychains/System.keychain"));
}

QString KeychainSearchList::systemRootsPath()
{
    return system::folders::systemPath(QStringLiteral("/System/Library/Keychains/SystemRootCertificates.keychain"));
}

OSStatus KeychainSearchList::copy(QList<Keychain>& result)
{
    result.clear();
    QFile file(searchListFile());
    if (!file.exists()) {
        for (const QString& path : {loginKeychainPath(), systemKeychainPath()})
            if (QFileInfo(path).isDir())
                result.append(Keychain(path));
        return errSecSuccess;
    }
    if (!file.open(QIODevice::ReadOnly))
        return errSecIO;
    const QDir base(keychainsFolder());
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        result.append(Keychain(QDir::cleanPath(base.absoluteFilePath(line))));
    }
    return errSecSuccess;
}

OSStatus KeychainSearchList::set(const QStringList& keychainPaths)
{
    if (!QDir().mkpath(keychainsFolder()))
        return errSecIO;
    QSaveFile file(searchListFile());
    if (!file.open(QIODevice::WriteOnly))
        return errSecIO;
    for (const QString& path : keychainPaths)
        file.write(path.toUtf8() + '\n');
    return file.commit() ? errSecSuccess : errSecIO;
}

} // namespace kx::security
