#include "platform/system/ItemHandle.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace kx::system {

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The live handles; guarded by registryMutex, as is every handle's descriptor.
std::vector<ItemHandle*>& registry()
{
    static std::vector<ItemHandle*> handles;
    return handles;
}

int openHold(const QString& path)
{
    if (path.isEmpty())
        return -1;
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// The target of /proc/self/fd/N, whatever its length; empty when unreadable.
QString descriptorTarget(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return {};
        if (length < buffer.size())
            return QFile::decodeName(buffer.left(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Where the held item is: the descriptor's path, when that path holds the
// item. A removed name is not where the item is, even while the item has
// other links (the kernel then marks the path " (deleted)", and a real item
// may have that very name).
QString locate(int descriptor, dev_t device, ino_t inode)
{
    const QString path = descriptorTarget(descriptor);
    struct stat item {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return {};
    return item.st_dev == device && item.st_ino == inode ? path : QString();
}

} // namespace

std::shared_ptr<ItemHandle> ItemHandle::open(const QString& path)
{
    const int descriptor = openHold(path);
    if (descriptor < 0)
        return nullptr;
    struct stat item {};
    if (::fstat(descriptor, &item) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::shared_ptr<ItemHandle> handle(new ItemHandle(descriptor, item.st_dev, item.st_ino));
    std::lock_guard lock(registryMutex());
    handle->m_lastPath = locate(descriptor, item.st_dev, item.st_ino);
    registry().push_back(handle.get());
    return handle;
}

ItemHandle::ItemHandle(int descriptor, dev_t device, ino_t inode)
    : m_descriptor(descriptor), m_device(device), m_inode(inode)
{
}

ItemHandle::~ItemHandle()
{
    std::lock_guard lock(registryMutex());
    auto& handles = registry();
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
    ::close(m_descriptor);
}

dev_t ItemHandle::device() const
{
    std::lock_guard lock(registryMutex());
    return m_device;
}

ino_t ItemHandle::inode() const
{
    std::lock_guard lock(registryMutex());
    return m_inode;
}

QString ItemHandle::lastPath() const
{
    std::lock_guard lock(registryMutex());
    return m_lastPath;
}

QString ItemHandle::currentPath()
{
    std::lock_guard lock(registryMutex());
    return currentPathLocked();
}

bool ItemHandle::isFolder()
{
    std::lock_guard lock(registryMutex());
    if (currentPathLocked().isEmpty())
        return false;
    struct stat item {};
    return ::fstat(m_descriptor, &item) == 0 && S_ISDIR(item.st_mode);
}

QString ItemHandle::currentPathLocked()
{
    QString path = locate(m_descriptor, m_device, m_inode);
    if (path.isEmpty()) {
        // Saved over by another program, or deleted: take up what stands at
        // the last path answered, if anything does.
        const int replacement = openHold(m_lastPath);
        if (replacement < 0 || !takeUp(replacement))
            return {};
        path = locate(m_descriptor, m_device, m_inode);
        if (path.isEmpty())
            return {};
    }
    m_lastPath = path;
    return path;
}

bool ItemHandle::takeUp(int descriptor)
{
    struct stat item {};
    if (::fstat(descriptor, &item) != 0 || item.st_nlink == 0) {
        ::close(descriptor);
        return false;
    }
    ::close(m_descriptor);
    m_descriptor = descriptor;
    m_device = item.st_dev;
    m_inode = item.st_ino;
    return true;
}

HandleRepointing::HandleRepointing()
{
    registryMutex().lock();
}

HandleRepointing::~HandleRepointing()
{
    registryMutex().unlock();
}

void HandleRepointing::replaced(dev_t device, ino_t inode, const QString& destination, const QString& replacedAt)
{
    // Items can lie inside a replaced folder only. Handles answer canonical
    // paths, so the place of the replaced folder is made canonical too; only
    // the folder holding it is resolved, so a replaced link is not followed.
    QString oldPlace;
    struct stat replacedItem {};
    if (::lstat(QFile::encodeName(replacedAt).constData(), &replacedItem) == 0 && S_ISDIR(replacedItem.st_mode)) {
        const QFileInfo replacedInfo(replacedAt);
        const QString holder = QFileInfo(replacedInfo.absolutePath()).canonicalFilePath();
        if (!holder.isEmpty())
            oldPlace = (holder == QLatin1String("/") ? QString() : holder) + u'/' + replacedInfo.fileName();
    }
    for (ItemHandle* handle : registry()) {
        QString counterpart;
        if (handle->m_device == device && handle->m_inode == inode) {
            counterpart = destination;
        } else if (!oldPlace.isEmpty()) {
            const QString path = locate(handle->m_descriptor, handle->m_device, handle->m_inode);
            if (!path.startsWith(oldPlace + u'/'))
                continue;
            counterpart = destination + path.mid(oldPlace.size());
        } else {
            continue;
        }
        const int replacement = openHold(counterpart);
        if (replacement >= 0 && handle->takeUp(replacement))
            handle->m_lastPath = locate(handle->m_descriptor, handle->m_device, handle->m_inode);
        else   // nothing in its place yet: lost with the old item, found if it comes
            handle->m_lastPath = QFileInfo(counterpart).absoluteFilePath();
    }
}

int liveItemHandles()
{
    std::lock_guard lock(registryMutex());
    return int(registry().size());
}

} // namespace kx::system
