#include "platform/tools/common/AttributeClearing.h"

#include "platform/core/AtOnce.h"
#include "platform/core/ByPath.h"
#include "platform/core/CLocale.h"
#include "platform/tools/common/TreeWalk.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kx::tools {

namespace {

constexpr const char* kAclNames[] = {"system.posix_acl_access", "system.posix_acl_default"};

QString errnoText(const xattr::Failure& failure, const QString& file)
{
    return QStringLiteral("[Errno %1] %2: '%3'").arg(failure.error).arg(failure.message, file);
}

// The folder a run of items is looked at from, opened once for the items it
// holds (as their whole paths reach it, links on the way followed).
class FolderHeld {
public:
    FolderHeld() = default;
    FolderHeld(const FolderHeld&) = delete;
    FolderHeld& operator=(const FolderHeld&) = delete;
    ~FolderHeld()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    int of(const TreeListing& listing, std::size_t folder)
    {
        if (m_folder == folder)
            return m_descriptor;
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_folder = folder;
        m_descriptor = ::open(listing.folders[folder].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return m_descriptor;
    }

private:
    std::size_t m_folder = std::size_t(-1);
    int m_descriptor = -1;
};

// The call that lists an item's attributes beside its folder is new (the
// C library has no name for it yet); where the system lacks it, or a filter
// refuses calls it does not know, every item is asked by its path.
#if defined(__linux__) && !defined(SYS_listxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_listxattrat 465
#endif
std::atomic<bool> g_noListBeside{false};

// What xattr::storedNames(path, Links::NoFollow) answers, asked beside the
// item's folder so that the whole way is not walked again for each item.
// Anything but a plain answer is asked again by the whole path, so that a
// failure is the one the tools tell.
StoredNames namesBeside(FolderHeld& held, const TreeListing& listing, const TreeListing::Item& item)
{
#ifdef SYS_listxattrat
    if (!g_noListBeside.load(std::memory_order_relaxed)) {
        if (const int folder = held.of(listing, item.folder); folder >= 0) {
            char names[1024];
            const auto got = ::syscall(SYS_listxattrat, folder, item.name.constData(), AT_SYMLINK_NOFOLLOW, names, sizeof names);
            if (got >= 0) {
                QList<QByteArray> result = QByteArray(names, qsizetype(got)).split('\0');
                result.removeAll(QByteArray());
                return result;
            }
            if (errno == ENOSYS || errno == EPERM)
                g_noListBeside = true;
        }
    }
#endif
    return xattr::storedNames(QFile::decodeName(listing.pathOf(item)), xattr::Links::NoFollow);
}

} // namespace

QStringList removeUserAttributes(const QString& file, xattr::Links links, const StoredNames& stored)
{
    if (!stored)
        return {errnoText(stored.error(), file)};
    QStringList messages;
    for (const QString& name : xattr::macNames(*stored)) {
        KX_BY_PATH("the stand-in tools clear attributes on the paths their command line names")
        const auto removed = xattr::remove(file, name, links);
        KX_BY_PATH_END
        if (!removed && removed.error().error != ENODATA)
            messages << errnoText(removed.error(), file);
    }
    return messages;
}

QString removeAcls(const QString& file, const StoredNames& stored)
{
    const QByteArray native = file.toLocal8Bit();
    for (const char* name : kAclNames) {
        if (stored && !stored->contains(QByteArray(name)))
            continue;
        // The ACL of a link is its target's: the name is removed from what
        // the path leads to, as chmod does.
        if (::removexattr(native.constData(), name) != 0 && errno != ENODATA && errno != ENOTSUP)
            return QStringLiteral("chmod: Failed to clear ACL on file %1: %2\n").arg(file, kx::systemErrorText(errno));
    }
    return {};
}

TreeClearing clearAttributesAndAclsOfTree(const QString& folder, std::size_t partItems)
{
    TreeClearing clearing;
    const auto attributeFailed = [&](const QString& message) {
        clearing.attributes.written += QStringLiteral("xattr: %1\n").arg(message).toLocal8Bit();
        clearing.attributes.status = 1;
    };
    const auto aclFailed = [&](const QString& message) {
        clearing.acls.written += message.toLocal8Bit();
        clearing.acls.status = 1;
    };

    // The folder itself, followed if it is a link, as both tools take what
    // they are named.
    struct stat info {};
    if (::stat(folder.toLocal8Bit().constData(), &info) != 0) {
        const int error = errno;
        attributeFailed(QStringLiteral("No such file: %1").arg(folder));
        aclFailed(QStringLiteral("chmod: %1: %2\n").arg(folder, kx::systemErrorText(error)));
        return clearing;
    }
    {
        const StoredNames stored = xattr::storedNames(folder, xattr::Links::Follow);
        for (const QString& message : removeUserAttributes(folder, xattr::Links::Follow, stored))
            attributeFailed(message);
        if (const QString message = removeAcls(folder, stored); !message.isEmpty())
            aclFailed(message);
    }
    if (!S_ISDIR(info.st_mode))
        return clearing;

    // The tree is looked at a part of its listing at a time, so that a large
    // bundle's items are never all held at once. Links are passed over by
    // both: Linux keeps no user attributes on them, and their ACL is their
    // target's.
    listTreeInParts(folder, partItems, [&](const TreeListing& listing) {
        std::vector<const TreeListing::Item*> items;
        items.reserve(listing.items.size());
        for (const TreeListing::Item& item : listing.items)
            if (item.kind != TreeItemKind::Link)
                items.push_back(&item);
        // Items are looked at folder by folder, a run of them at a time and a
        // few runs at once, so that a run opens one folder or two; what is
        // said keeps the walk's order. An item without attributes, the usual
        // one, needs nothing more.
        std::vector<std::size_t> byFolder(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            byFolder[i] = i;
        std::stable_sort(byFolder.begin(), byFolder.end(),
                         [&](std::size_t a, std::size_t b) { return items[a]->folder < items[b]->folder; });
        constexpr std::size_t kRun = 64;
        std::vector<std::pair<QStringList, QString>> messages(items.size());
        kx::forEachAtOnce(qsizetype((items.size() + kRun - 1) / kRun), [&](qsizetype run) {
            FolderHeld held;
            const std::size_t end = std::min(items.size(), (std::size_t(run) + 1) * kRun);
            for (std::size_t at = std::size_t(run) * kRun; at < end; ++at) {
                const std::size_t i = byFolder[at];
                const TreeListing::Item& item = *items[i];
                const StoredNames stored = namesBeside(held, listing, item);
                if (stored && stored->isEmpty())
                    continue;
                const QString path = QFile::decodeName(listing.pathOf(item));
                messages[i] = {removeUserAttributes(path, xattr::Links::NoFollow, stored), removeAcls(path, stored)};
            }
        });
        for (const auto& [attributeMessages, aclMessage] : messages) {
            for (const QString& message : attributeMessages)
                attributeFailed(message);
            if (!aclMessage.isEmpty())
                aclFailed(aclMessage);
        }
    });
    return clearing;
}

} // namespace kx::tools
