#include "platform/tools/common/AttributeClearing.h"

#include "platform/core/AtOnce.h"
#include "platform/core/CLocale.h"
#include "platform/tools/common/TreeWalk.h"

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace kx::tools {

namespace {

constexpr const char* kAclNames[] = {"system.posix_acl_access", "system.posix_acl_default"};

QString errnoText(const xattr::Failure& failure, const QString& file)
{
    return QStringLiteral("[Errno %1] %2: '%3'").arg(failure.error).arg(failure.message, file);
}

} // namespace

QStringList removeUserAttributes(const QString& file, xattr::Links links, const StoredNames& stored)
{
    if (!stored)
        return {errnoText(stored.error(), file)};
    QStringList messages;
    for (const QString& name : xattr::macNames(*stored)) {
        const auto removed = xattr::remove(file, name, links);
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

TreeClearing clearAttributesAndAclsOfTree(const QString& folder)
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

    // Links are passed over by both: Linux keeps no user attributes on them,
    // and their ACL is their target's.
    QStringList items;
    walkTree(folder, [&](const QString& path, TreeItemKind kind) {
        if (kind != TreeItemKind::Link)
            items.append(path);
    });
    std::vector<std::pair<QStringList, QString>> messages(std::size_t(items.size()));
    kx::forEachAtOnce(items.size(), [&](qsizetype i) {
        const StoredNames stored = xattr::storedNames(items[i], xattr::Links::NoFollow);
        messages[std::size_t(i)] = {removeUserAttributes(items[i], xattr::Links::NoFollow, stored),
                                    removeAcls(items[i], stored)};
    });
    for (const auto& [attributeMessages, aclMessage] : messages) {
        for (const QString& message : attributeMessages)
            attributeFailed(message);
        if (!aclMessage.isEmpty())
            aclFailed(aclMessage);
    }
    return clearing;
}

} // namespace kx::tools
