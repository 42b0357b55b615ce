#include "platform/security/KeychainSearchList.h"

#include "platform/core/BeneathRoot.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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
    return locationOverride().isEmpty() ? system::StateRoot::pathOf(system::StatePlace::Keychains) : locationOverride();
}

Expected<system::HeldFolder> KeychainSearchList::holdKeychainsFolder(bool make)
{
    QString chosen;
    {
        QMutexLocker locker(&locationLock());
        chosen = locationOverride();
    }
    if (!chosen.isEmpty())
        return make ? system::HeldFolder::makeAndOpen(chosen) : system::HeldFolder::open(chosen);
    auto place = system::StateRoot::open(system::StatePlace::Keychains, make);
    if (!place)
        return unexpected(place.error().line);
    return std::move(*place);
}

Expected<system::HeldFolder> KeychainSearchList::holdKeychain(const QString& path, bool make, bool* made)
{
    const QFileInfo keychain(path);
    const bool inKeychains =
        QDir::cleanPath(keychain.absolutePath()) == QDir::cleanPath(QFileInfo(keychainsFolder()).absoluteFilePath());
    auto above = inKeychains ? holdKeychainsFolder(make)
                             : make ? system::HeldFolder::makeAndOpen(keychain.absolutePath())
                                    : system::HeldFolder::open(keychain.absolutePath());
    if (!above)
        return above;
    bool madeNow = false;
    auto held = system::HeldFolder::openSubFolder(*above, keychain.fileName(), make, &madeNow);
    // A keychain folder is the user's alone.
    if (held && madeNow && ::fchmod(held->descriptor(), 0700) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (made)
        *made = madeNow;
    return held;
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
    const auto folder = holdKeychainsFolder(true);
    if (!folder)
        return errSecIO;
    QByteArray lines;
    for (const QString& path : keychainPaths)
        lines += path.toUtf8() + '\n';
    return BeneathRoot::replaceFileIn(folder->descriptor(), QStringLiteral("search-list"), lines) ? errSecSuccess
                                                                                                  : errSecIO;
}

} // namespace kx::security
