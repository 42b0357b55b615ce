#include "platform/foundation/UserDefaults.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/core/RememberedValues.h"
#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::ns {

namespace {

// The standard domain: its name and, once used, its object. Both belong to
// the machine the program runs on, so a test's new machine forgets them.
struct StandardDomain {
    QMutex mutex;
    QString name;
    UserDefaults* instance = nullptr;   // kept for the run once made
};

StandardDomain& standardDomain()
{
    static StandardDomain* const domain = [] {
        auto* made = new StandardDomain;
        kx::remembered::onForget([made] {
            QMutexLocker lock(&made->mutex);
            made->name.clear();
            // Whoever holds the old object keeps a valid one; it is only no
            // longer the standard one.
            made->instance = nullptr;
        });
        return made;
    }();
    return *domain;
}

QString programDomainName()
{
    // Without a bundle identifier the program's own file name is the best name.
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return program.isEmpty() ? QStringLiteral("kestrix") : program;
}

void checkDomainName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        throw Exception(QStringLiteral("NSInvalidArgumentException"),
                        QStringLiteral("\"%1\" cannot name a user-defaults domain").arg(name));
}

QString domainPath(const QString& domain)
{
    return UserDefaults::preferencesFolder() + u'/' + domain + QStringLiteral(".plist");
}

QByteArray fileNameOf(const QString& domain)
{
    return QFile::encodeName(domain + QStringLiteral(".plist"));
}

// The Preferences folder, reached beneath the user's held state root, so no
// link at its name or at a domain's file is ever written or read through.
// -1 when it cannot be used (the reason said once by the state root).
class HeldPreferences {
public:
    explicit HeldPreferences(bool make)
    {
        auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::Preferences, make);
        if (held)
            m_folder = std::move(*held);
        else
            m_error = held.error().line;
    }
    HeldPreferences(const HeldPreferences&) = delete;
    HeldPreferences& operator=(const HeldPreferences&) = delete;
    int fd() const { return m_folder.descriptor(); }
    const QString& error() const { return m_error; }

private:
    kx::system::HeldFolder m_folder;
    QString m_error;
};

// An exclusive lock on the domain's lock file, held while a change is read,
// applied and written. flock ends with the process, so a crash leaves no
// stale lock behind.
class DomainLock {
public:
    DomainLock(const HeldPreferences& folder, const QString& domain)
    {
        if (folder.fd() < 0) {
            m_error = folder.error();
            return;
        }
        // The lock file is this user's own, made once beneath the folder
        // held; a link or anything else at its name is refused.
        const QByteArray name = fileNameOf(domain) + ".lock";
        for (int attempt = 0; attempt < 2 && m_fd < 0; ++attempt) {
            auto own = kx::system::openOwnFile(folder.fd(), name, O_RDWR);
            if (own) {
                m_fd = own->descriptor.release();
            } else if (struct stat there {}; own.error().why != kx::system::NotOwnFile::Why::NotOpened
                       || ::fstatat(folder.fd(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
                m_error = own.error().text;
                return;
            } else if (auto made = kx::system::createNewFileIn(folder.fd(), QFile::decodeName(name), 0600)) {
                m_fd = made->release();
            } else if (attempt == 1) {
                m_error = made.error();
                return;
            }
        }
        if (m_fd < 0) {
            m_error = kx::systemErrorText(EEXIST);
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = kx::systemErrorText(errno);
                return;
            }
        }
    }
    ~DomainLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;
    const QString& error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// Settings the user may count on (an account, a folder) are not in use when
// their file is not one the program reads: its name is said once, as the
// held places say theirs.
void sayNotRead(const QString& domain, const struct stat& info)
{
    kx::system::StateRoot::sayOnce(
        QStringLiteral("The preferences file \"%1\" is %2: it is not read, and the next change replaces it.")
            .arg(UserDefaults::preferencesFolder() + QLatin1Char('/') + QFile::decodeName(fileNameOf(domain)),
                 S_ISLNK(info.st_mode) ? QStringLiteral("a link") : QStringLiteral("not a regular file")));
}

// What identifies one version of the file: a replaced file has a new inode,
// an edited one a new time or size.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;

    // Only a key for the snapshot, looked up on every read: the file's own
    // status beneath the held folder (a link counts as no file, and a
    // Preferences folder that fails its checks holds none).
    static FileStamp of(const HeldPreferences& folder, const QString& domain)
    {
        FileStamp stamp;
        struct stat info {};
        if (folder.fd() < 0 || ::fstatat(folder.fd(), fileNameOf(domain).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return stamp;
        if (S_ISREG(info.st_mode)) {
            stamp.exists = true;
            stamp.inode = info.st_ino;
            stamp.size = info.st_size;
            stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        } else {
            sayNotRead(domain, info);
        }
        return stamp;
    }
    bool operator==(const FileStamp&) const = default;
};

// A domain file that is missing or unreadable counts as empty, as the
// platform treats it; the next change writes a good file over it. Read from
// the folder the caller holds, so a stamp, a read and a write under the lock
// all see the same Preferences folder.
Ref<Dictionary> readDomain(const HeldPreferences& folder, const QString& domain)
{
    QFile file;
    QString reason;
    if (folder.fd() < 0 || !kx::openRegularFileBeneath(folder.fd(), QFile::decodeName(fileNameOf(domain)), file, reason)) {
        struct stat info {};
        if (folder.fd() >= 0 && ::fstatat(folder.fd(), fileNameOf(domain).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(info.st_mode))
            sayNotRead(domain, info);
        return Dictionary::make();
    }
    const auto read = PropertyListSerialization::propertyListWithData(file.readAll());
    const auto dictionary = read ? refCast<Dictionary>(*read) : Ref<Dictionary>();
    return dictionary ? dictionary : Dictionary::make();
}

// `bytes` in place of the domain's file: written under a new name beside it
// and renamed over it, so a link at its name is replaced, not followed.
Expected<void, Ref<Error>> writeDomain(const HeldPreferences& folder, const QString& domain, const QByteArray& bytes)
{
    const auto replaced = kx::BeneathRoot::replaceFileIn(folder.fd(), QFile::decodeName(fileNameOf(domain)), bytes, 0600, true);
    if (!replaced)
        return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kFileWriteUnknownError,
                                      QStringLiteral("The preferences of \u201c%1\u201d couldn\u2019t be saved: %2")
                                          .arg(domain, replaced.error())));
    return {};
}

// `bytes` as the whole content of the domain's file, the very file `info`
// tells (its inode), through a descriptor opened beneath the folder without
// following a link.
kx::Expected<void> rewriteInPlace(const HeldPreferences& folder, const QString& domain, const struct stat& info,
                                  const QByteArray& bytes)
{
    // Opened as it stands, other names and all: a save keeps them.
    auto opened = kx::system::openStandingFileIn(folder.fd(), QFile::decodeName(fileNameOf(domain)));
    if (!opened)
        return kx::unexpected(opened.error());
    const int fd = opened->release();
    struct stat now {};
    const auto fail = [fd](int error) {
        ::close(fd);
        return kx::unexpected(kx::systemErrorText(error));
    };
    if (::fstat(fd, &now) != 0)
        return fail(errno);
    if (now.st_dev != info.st_dev || now.st_ino != info.st_ino)
        return fail(ESTALE);
    if (::ftruncate(fd, 0) != 0)
        return fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail(wrote < 0 ? errno : EIO);
        done += wrote;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    ::close(fd);
    return {};
}

Ref<Error> lockError(const QString& domain, const QString& why)
{
    return Error::make(Error::kCocoaErrorDomain, Error::kFileWriteUnknownError,
                       QStringLiteral("The preferences of \u201c%1\u201d couldn\u2019t be locked: %2").arg(domain, why));
}

} // namespace

struct UserDefaults::Snapshot {
    FileStamp stamp;
    Ref<Dictionary> values;
};

UserDefaults::UserDefaults(const QString& suiteName)
    : Object(Class::registerClass(QStringLiteral("NSUserDefaults"), Class::NSObject())), m_domain(suiteName),
      m_registered(Dictionary::makeMutable())
{
}

Ref<UserDefaults> UserDefaults::make(const QString& suiteName)
{
    checkDomainName(suiteName);
    return Ref<UserDefaults>::adopt(new UserDefaults(suiteName));
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::preferencesFolder()
{
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Preferences);
}

bool UserDefaults::preferencesFolderUsable()
{
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::Preferences, false);
    return held || !held.error().refused();
}

void UserDefaults::setStandardDomainName(const QString& bundleIdentifier)
{
    checkDomainName(bundleIdentifier);
    StandardDomain& domain = standardDomain();
    QMutexLocker lock(&domain.mutex);
    domain.name = bundleIdentifier;
}

QString UserDefaults::standardDomainName()
{
    StandardDomain& domain = standardDomain();
    QMutexLocker lock(&domain.mutex);
    return domain.name.isEmpty() ? programDomainName() : domain.name;
}

UserDefaults& UserDefaults::standard()
{
    // Made at first use and kept for the run.
    StandardDomain& domain = standardDomain();
    QMutexLocker lock(&domain.mutex);
    if (!domain.instance)
        domain.instance = make(domain.name.isEmpty() ? programDomainName() : domain.name).leak();
    return *domain.instance;
}

QString UserDefaults::path() const
{
    return domainPath(m_domain);
}

Ref<Dictionary> UserDefaults::stored() const
{
    QMutexLocker locker(&m_mutex);
    const HeldPreferences folder(false);
    const FileStamp stamp = FileStamp::of(folder, m_domain);
    // Timestamps move in clock ticks and a replaced file's inode number can be
    // reused, so a file changed within the last moments is always read again.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const bool recent = stamp.exists && now - stamp.modified < 2'000'000'000;
    if (!m_snapshot || !(m_snapshot->stamp == stamp) || recent)
        m_snapshot = std::make_unique<Snapshot>(Snapshot{stamp, stamp.exists ? readDomain(folder, m_domain) : Dictionary::make()});
    return m_snapshot->values;
}

Ref<Object> UserDefaults::objectForKey(const QString& key) const
{
    if (auto value = stored()->objectForKey(key))
        return value;
    QMutexLocker locker(&m_mutex);
    return m_registered->objectForKey(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const auto value = objectForKey(key);
    if (const auto* string = objectCast<String>(value.get()))
        return string->value();
    if (const auto* number = objectCast<Number>(value.get()))
        return number->stringValue();
    return {};
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const auto value = objectForKey(key);
    if (const auto* number = objectCast<Number>(value.get()))
        return number->boolValue();
    if (const auto* string = objectCast<String>(value.get())) {
        const QString text = string->value().trimmed();
        return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.toLongLong() != 0;
    }
    return false;
}

std::int64_t UserDefaults::integerForKey(const QString& key) const
{
    const auto value = objectForKey(key);
    if (const auto* number = objectCast<Number>(value.get()))
        return number->integerValue();
    if (const auto* string = objectCast<String>(value.get()))
        return string->value().trimmed().toLongLong();
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const auto value = objectForKey(key);
    if (const auto* number = objectCast<Number>(value.get()))
        return number->doubleValue();
    if (const auto* string = objectCast<String>(value.get()))
        return string->value().trimmed().toDouble();
    return 0;
}

Ref<Array> UserDefaults::arrayForKey(const QString& key) const
{
    return refCast<Array>(objectForKey(key));
}

Ref<Dictionary> UserDefaults::dictionaryForKey(const QString& key) const
{
    return refCast<Dictionary>(objectForKey(key));
}

Ref<Data> UserDefaults::dataForKey(const QString& key) const
{
    return refCast<Data>(objectForKey(key));
}

Expected<void, Ref<Error>> UserDefaults::setObject(const Ref<Object>& value, const QString& key)
{
    // The value is stored as the bytes it has now; later changes to a mutable
    // value do not reach the defaults.
    QByteArray encoded;
    if (value) {
        auto bytes = PropertyListSerialization::dataWithPropertyList(value.get(), PropertyListFormat::XML);
        if (!bytes)
            throw Exception(QStringLiteral("NSInvalidArgumentException"),
                            QStringLiteral("Attempt to insert non-property list object for key %1: %2")
                                .arg(key, bytes.error()->localizedDescription()));
        encoded = *bytes;
    }

    QMutexLocker locker(&m_mutex);
    const HeldPreferences folder(true);
    DomainLock lock(folder, m_domain);
    if (!lock.error().isEmpty())
        return Unexpected(lockError(m_domain, lock.error()));

    // Read what is on disk now, under the lock, so another program's change
    // made since our last read is kept.
    auto current = refCast<Dictionary>(readDomain(folder, m_domain)->mutableCopy());
    if (value) {
        auto copy = PropertyListSerialization::propertyListWithData(encoded);
        current->setObject(*copy, key);
    } else {
        if (!current->containsKey(key))
            return {};
        current->removeObjectForKey(key);
    }
    const auto bytes = PropertyListSerialization::dataWithPropertyList(current.get(), PropertyListFormat::XML);
    if (!bytes)
        return Unexpected(bytes.error());
    if (auto written = writeDomain(folder, m_domain, *bytes); !written)
        return written;
    m_snapshot = std::make_unique<Snapshot>(Snapshot{FileStamp::of(folder, m_domain), refCast<Dictionary>(current->copy())});
    return {};
}

Expected<void, Ref<Error>> UserDefaults::editStoredInPlace(const std::function<bool(Dictionary& values)>& edit)
{
    QMutexLocker locker(&m_mutex);
    const HeldPreferences folder(false);
    if (folder.fd() < 0)
        return {};
    DomainLock lock(folder, m_domain);
    if (!lock.error().isEmpty())
        return Unexpected(lockError(m_domain, lock.error()));
    QFile file;
    QString reason;
    struct stat info {};
    if (!kx::openRegularFileBeneath(folder.fd(), QFile::decodeName(fileNameOf(m_domain)), file, reason, &info))
        return {};
    PropertyListFormat format = PropertyListFormat::XML;
    const auto read = PropertyListSerialization::propertyListWithData(file.readAll(), PropertyListMutability::Immutable, &format);
    const auto dictionary = read ? refCast<Dictionary>(*read) : Ref<Dictionary>();
    if (!dictionary)
        return {};
    auto current = refCast<Dictionary>(dictionary->mutableCopy());
    if (!edit(*current))
        return {};
    const auto bytes = PropertyListSerialization::dataWithPropertyList(current.get(), format);
    if (!bytes)
        return Unexpected(bytes.error());
    // A file with other names is written where it is: a file put in its
    // place would leave the old values at every other name.
    const auto replaced = info.st_nlink > 1 ? rewriteInPlace(folder, m_domain, info, *bytes)
                                            : kx::BeneathRoot::replaceFileIn(folder.fd(), QFile::decodeName(fileNameOf(m_domain)),
                                                                             *bytes, info.st_mode & 07777, true);
    if (!replaced)
        return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kFileWriteUnknownError,
                                      QStringLiteral("The preferences of \u201c%1\u201d couldn\u2019t be saved: %2")
                                          .arg(m_domain, replaced.error())));
    m_snapshot = std::make_unique<Snapshot>(Snapshot{FileStamp::of(folder, m_domain), refCast<Dictionary>(current->copy())});
    return {};
}

Expected<void, Ref<Error>> UserDefaults::setString(const QString& value, const QString& key)
{
    return setObject(String::make(value), key);
}

Expected<void, Ref<Error>> UserDefaults::setBool(bool value, const QString& key)
{
    return setObject(Number::withBool(value), key);
}

Expected<void, Ref<Error>> UserDefaults::setInteger(std::int64_t value, const QString& key)
{
    return setObject(Number::withInteger(value), key);
}

Expected<void, Ref<Error>> UserDefaults::setDouble(double value, const QString& key)
{
    return setObject(Number::withDouble(value), key);
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    QMutexLocker locker(&m_mutex);
    m_registered->addEntriesFromDictionary(defaults);
}

Ref<Dictionary> UserDefaults::dictionaryRepresentation() const
{
    const auto values = stored();
    QMutexLocker locker(&m_mutex);
    auto merged = refCast<Dictionary>(m_registered->mutableCopy());
    merged->addEntriesFromDictionary(*values);
    return refCast<Dictionary>(merged->copy());
}

bool UserDefaults::synchronize()
{
    stored();
    return true;
}

Ref<Dictionary> UserDefaults::persistentDomainForName(const QString& domain)
{
    checkDomainName(domain);
    return readDomain(HeldPreferences(false), domain);
}

Expected<void, Ref<Error>> UserDefaults::removePersistentDomainForName(const QString& domain)
{
    checkDomainName(domain);
    const HeldPreferences folder(false);
    if (folder.fd() < 0)
        return {};
    DomainLock lock(folder, domain);
    if (!lock.error().isEmpty())
        return Unexpected(lockError(domain, lock.error()));
    if (auto removed = kx::system::removeOwnName(folder.fd(), QFile::decodeName(fileNameOf(domain))); !removed)
        return Unexpected(Error::make(Error::kCocoaErrorDomain, Error::kFileWriteUnknownError,
                                      QStringLiteral("The preferences of \u201c%1\u201d couldn\u2019t be removed: %2")
                                          .arg(domain, removed.error())));
    return {};
}

} // namespace kx::ns
