#include "platform/core/FileItem.h"

#include "platform/core/AliasHook.h"
#include "platform/core/ExtendedAttributes.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <QFile>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

// The Finder keeps "extension hidden" as bit 0x0010 of the big-endian flags
// word at offset 8 of the 32-byte Finder info.
const QString kFinderInfo = QStringLiteral("com.apple.FinderInfo");
constexpr int kFinderInfoSize = 32;
constexpr quint16 kHasHiddenExtension = 0x0010;
constexpr quint16 kIsInvisible = 0x4000;
// macOS keeps the lock as a file flag; here it is an attribute of our own.
const QString kLockAttribute = QStringLiteral("kx.uchg");
// Linux refuses user attributes on symbolic links (and an attribute written
// through one lands on its target), so a link's lock is kept on the folder
// holding it, under the link's name, with the link's inode and change time:
// a link made anew starts unlocked, as on macOS, even when it reuses the inode.
const QString kLinkLockPrefix = QStringLiteral("kx.uchg.link.");

QByteArray identityOfLink(const struct stat& status)
{
    return QByteArray::number(qulonglong(status.st_ino)) + ':' + QByteArray::number(qlonglong(status.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

// The identity of the symbolic link at `path`; nothing when it is not one.
std::optional<QByteArray> linkIdentity(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    return identityOfLink(status);
}

QString linkFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString linkLockName(const QString& path)
{
    return kLinkLockPrefix + QFileInfo(path).fileName();
}

FileItem::FaultHook& faultHook()
{
    static FileItem::FaultHook hook;
    return hook;
}

int injected(const char* operation, const QString& path)
{
    const FileItem::FaultHook& hook = faultHook();
    return hook ? hook(QString::fromLatin1(operation), path) : 0;
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool lstatPath(const QString& path, struct stat& st)
{
    return ::lstat(native(path).constData(), &st) == 0;
}

// Whether the item at `path` is locked: a link's own lock, kept on its folder.
bool lockedAt(const QString& path)
{
    if (const auto identity = linkIdentity(path)) {
        const auto value = xattr::get(linkFolder(path), linkLockName(path));
        return value && *value == *identity;
    }
    const auto value = xattr::get(path, kLockAttribute);
    return value && *value == "1";
}

// The Finder info `existing` with the hidden-extension flag set or cleared;
// empty when nothing is left in it (macOS stores no all-zero Finder info).
QByteArray withHiddenExtension(QByteArray info, bool hidden)
{
    if (info.size() < kFinderInfoSize)
        info.append(QByteArray(kFinderInfoSize - info.size(), '\0'));
    quint16 flags = quint16((quint8(info.at(8)) << 8) | quint8(info.at(9)));
    flags = hidden ? (flags | kHasHiddenExtension) : (flags & ~kHasHiddenExtension);
    info[8] = char(flags >> 8);
    info[9] = char(flags & 0xff);
    return info.count('\0') == info.size() ? QByteArray() : info;
}

// A path that reaches the entry `name` of the folder open at `folder`, for
// the calls that read by path: the folder held, whatever its name is now.
QString heldEntryPath(int folder, const QString& name)
{
    return QStringLiteral("/proc/self/fd/%1/").arg(folder) + name;
}

// The name a held form acts on: one component of a folder's entries.
bool isEntryName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != QLatin1String(".") && name != QLatin1String("..");
}

// The entry itself, open for its attributes: a link there is not followed
// (ELOOP), a device or a pipe is not waited on.
int openEntry(int folder, const QString& name)
{
    return ::openat(folder, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Why a held form cannot act on `item`: no single name to act on beneath
// the folder (EINVAL), or the fault the test hook injects; 0 to go on.
int refusalBeneath(const FileItem& item, const char* operation)
{
    if (item.isNull() || !isEntryName(item.name()))
        return EINVAL;
    return injected(operation, item.nativePath());
}

// The same, then what stands at the item's name beneath `folder`, as itself.
int lookBeneath(const FileItem& item, const char* operation, int folder, struct stat& status)
{
    if (const int error = refusalBeneath(item, operation))
        return error;
    return ::fstatat(folder, native(item.name()).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

struct timespec timeOf(const DateTime& date)
{
    const qint64 ms = date.msecsSinceEpoch();
    struct timespec time {};
    time.tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    time.tv_nsec = long((ms - qint64(time.tv_sec) * 1000) * 1'000'000);
    return time;
}

} // namespace

void FileItem::setFaultHook(FaultHook hook)
{
    faultHook() = std::move(hook);
}

int FileItem::injectedFault(const QString& operation, const QString& path)
{
    const FaultHook& hook = faultHook();
    return hook ? hook(operation, path) : 0;
}

FileItem::FileItem(const QString& nativePath)
{
    if (nativePath.isEmpty())
        return;
    m_path = QDir::cleanPath(QDir::isAbsolutePath(nativePath) ? nativePath : QDir::current().absoluteFilePath(nativePath));
}

FileItem FileItem::fromURL(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isLocalFile())
        return {};
    return FileItem(parsed.toLocalFile());
}

FileItem FileItem::resolvingAlias(const QString& nativePath)
{
    FileItem item(nativePath);
    if (item.isNull())
        return item;
    struct stat st;
    if (lstatPath(item.m_path, st) && S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(item.m_path).canonicalFilePath();
        return target.isEmpty() ? FileItem() : FileItem(target);
    }
    if (const std::optional<QString> target = readAlias(item.m_path)) {
        FileItem resolved(*target);
        return resolved.exists() ? resolved : FileItem();
    }
    return item;
}

int FileItem::errorCodeForErrno(int error)
{
    switch (error) {
    case 0: return NoError;
    case ENOENT: return FileNotFound;
    case ENOTDIR: return DestinationDoesNotExist;
    case EACCES:
    case EPERM:
    case EROFS: return AccessDenied;
    case ENOMEM:
    case ENOSPC: return NotEnoughMemory;
    case EBUSY:
    case ETXTBSY: return FileInUse;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return InvalidName;
    default: return OtherError;
    }
}

bool FileItem::fail(int error) const
{
    m_lastErrno = error;
    m_lastError = errorCodeForErrno(error);
    return false;
}

bool FileItem::succeed() const
{
    m_lastErrno = 0;
    m_lastError = NoError;
    return true;
}

QString FileItem::name() const
{
    if (m_path == QLatin1String("/"))
        return m_path;
    return m_path.section('/', -1);
}

QString FileItem::displayName() const
{
    const QString n = name();
    const qsizetype dot = n.lastIndexOf('.');
    if (dot > 0 && extensionHidden())
        return n.left(dot);
    return n;
}

QString FileItem::urlPath() const
{
    if (isNull())
        return {};
    QString path = m_path;
    if (isFolder() && !path.endsWith('/'))
        path.append('/');
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

QString FileItem::shellEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80
            || u == '/' || u == '.' || u == '_' || u == '-' || u == '+' || u == ',' || u == ':' || u == '@' || u == '%';
        if (plain) {
            out.append(c);
        } else if (u == '\n') {
            // A backslash before a line end joins lines; quoting keeps it.
            out.append(QLatin1String("'\n'"));
        } else {
            out.append('\\');
            out.append(c);
        }
    }
    return out;
}

QString FileItem::shellPath() const
{
    return shellEscaped(m_path);
}

bool FileItem::exists() const
{
    struct stat st;
    return !isNull() && lstatPath(m_path, st);
}

bool FileItem::isFolder() const
{
    return !isNull() && QFileInfo(m_path).isDir();
}

bool FileItem::isAlias() const
{
    if (isNull())
        return false;
    struct stat st;
    if (lstatPath(m_path, st) && S_ISLNK(st.st_mode))
        return true;
    return readAlias(m_path).has_value();
}

bool FileItem::isReadable() const
{
    if (isNull() || injected("read", m_path))
        return false;
    return ::access(native(m_path).constData(), R_OK) == 0;
}

bool FileItem::isWriteable() const
{
    if (isNull() || injected("write", m_path) || locked())
        return false;
    return ::access(native(m_path).constData(), W_OK) == 0;
}

qint64 FileItem::length() const
{
    const QFileInfo info(m_path);
    return (!isNull() && info.isFile()) ? info.size() : 0;
}

bool FileItem::locked() const
{
    return !isNull() && lockedAt(m_path);
}

bool FileItem::extensionHidden() const
{
    if (isNull())
        return false;
    const auto info = xattr::get(m_path, kFinderInfo);
    if (!info || info->size() < 10)
        return false;
    const quint16 flags = quint16((quint8(info->at(8)) << 8) | quint8(info->at(9)));
    return flags & kHasHiddenExtension;
}

bool FileItem::isInvisible() const
{
    if (isNull())
        return false;
    // The item's own Finder information, not a link's target's.
    const auto info = xattr::get(m_path, kFinderInfo, xattr::Links::NoFollow);
    if (!info || info->size() < 10)
        return false;
    const quint16 flags = quint16((quint8(info->at(8)) << 8) | quint8(info->at(9)));
    return flags & kIsInvisible;
}

FileItem FileItem::parent() const
{
    if (isNull() || m_path == QLatin1String("/"))
        return {};
    const qsizetype slash = m_path.lastIndexOf('/');
    return FileItem(slash <= 0 ? QStringLiteral("/") : m_path.left(slash));
}

FileItem FileItem::child(const QString& childName) const
{
    if (isNull() || childName.isEmpty() || childName.contains('/') || childName == QLatin1String(".")
        || childName == QLatin1String("..")) {
        fail(EINVAL);
        return {};
    }
    return FileItem(m_path == QLatin1String("/") ? m_path + childName : m_path + '/' + childName);
}

FileItem FileItem::childIgnoringCase(const QString& childName) const
{
    const FileItem exact = child(childName);
    if (exact.isNull() || exact.exists())
        return exact;
    const QStringList names =
        QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FileItem found;
    for (const QString& name : names) {
        if (name.compare(childName, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isNull())
            return exact;
        found = child(name);
    }
    return found.isNull() ? exact : found;
}

int FileItem::count() const
{
    if (!isFolder())
        return 0;
    return int(QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

FileItem FileItem::childAt(int index) const
{
    if (!isFolder())
        return {};
    const QStringList names = QDir(m_path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (index < 0 || index >= names.size())
        return {};
    return child(names.at(index));
}

QList<FileItem> FileItem::children() const
{
    QList<FileItem> items;
    if (!isFolder())
        return items;
    const QStringList names = QDir(m_path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    items.reserve(names.size());
    for (const QString& name : names)
        items.append(child(name));
    return items;
}

std::optional<DateTime> FileItem::modificationDate() const
{
    const QFileInfo info(m_path);
    if (isNull() || !info.exists())
        return std::nullopt;
    return DateTime::fromMSecsSinceEpoch(info.lastModified().toMSecsSinceEpoch());
}

std::optional<DateTime> FileItem::creationDate() const
{
    const QFileInfo info(m_path);
    if (isNull() || !info.exists())
        return std::nullopt;
    QDateTime born = info.birthTime();
    if (!born.isValid())
        born = info.metadataChangeTime();
    return DateTime::fromMSecsSinceEpoch(born.toMSecsSinceEpoch());
}

bool FileItem::createFolderIn(int folder)
{
    const QString entry = name();
    if (const int error = refusalBeneath(*this, "create"))
        return fail(error);
    if (::mkdirat(folder, native(entry).constData(), 0777) == 0)
        return succeed();
    const int error = errno;
    struct stat st;
    if (error == EEXIST && ::fstatat(folder, native(entry).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(st.st_mode))
        return succeed();
    return fail(error);
}

bool FileItem::removeIn(int folder)
{
    const QString entry = name();
    struct stat st;
    if (const int error = lookBeneath(*this, "remove", folder, st))
        return fail(error);
    if (lockedAt(heldEntryPath(folder, entry)))
        return fail(EPERM);
    // Put back as a folder meanwhile, it stays (EISDIR): only what was looked at goes.
    const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
    return ::unlinkat(folder, native(entry).constData(), flags) == 0 ? succeed() : fail(errno);
}

bool FileItem::setExtensionHiddenIn(int folder, bool hidden)
{
    const QString entry = name();
    if (const int error = refusalBeneath(*this, "setattr"))
        return fail(error);
    const int opened = openEntry(folder, entry);
    if (opened < 0)
        return fail(errno);
    // Read and written through the one descriptor: the item opened.
    const auto existing = xattr::get(QStringLiteral("/proc/self/fd/%1").arg(opened), kFinderInfo);
    const QByteArray info = withHiddenExtension(existing ? *existing : QByteArray(), hidden);
    const auto done = info.isEmpty() ? xattr::removeOn(opened, kFinderInfo) : xattr::setOn(opened, kFinderInfo, info);
    ::close(opened);
    if (!done && !(info.isEmpty() && done.error().error == ENODATA))
        return fail(done.error().error);
    return succeed();
}

bool FileItem::setLockedIn(int folder, bool lock)
{
    const QString entry = name();
    struct stat st;
    if (const int error = lookBeneath(*this, "setattr", folder, st))
        return fail(error);
    Expected<void, xattr::Failure> done;
    if (S_ISLNK(st.st_mode)) {
        const QString lockName = kLinkLockPrefix + entry;
        done = lock ? xattr::setOn(folder, lockName, identityOfLink(st)) : xattr::removeOn(folder, lockName);
    } else {
        const int opened = openEntry(folder, entry);
        if (opened < 0)
            return fail(errno);
        done = lock ? xattr::setOn(opened, kLockAttribute, "1") : xattr::removeOn(opened, kLockAttribute);
        ::close(opened);
    }
    if (!done && !(!lock && done.error().error == ENODATA))
        return fail(done.error().error);
    return succeed();
}

bool FileItem::setModificationDateIn(int folder, const DateTime& date)
{
    const QString entry = name();
    if (const int error = refusalBeneath(*this, "write"))
        return fail(error);
    if (lockedAt(heldEntryPath(folder, entry)))
        return fail(EPERM);
    struct timespec times[2] = {{0, UTIME_OMIT}, timeOf(date)};
    if (::utimensat(folder, native(entry).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    return succeed();
}

} // namespace kx
