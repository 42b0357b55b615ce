/*
 * Answers attribute requests through kx::xattr, adding the choice between creating and replacing
 * and the bulk removals. A write first asks for the present value's length, and the removal below
 * a folder runs the single-item removal over the whole tree. Both removals go on past an attribute
 * or item that fails and report the first failure at the end.
 */
#include "platform/system/Attributes.h"

#include "platform/core/ByPath.h"

#include <QDirIterator>

#include <cerrno>

namespace kx::system::attributes {

Expected<qint64, Failure> size(const QString& path, const QString& name, Links links)
{
    // Through the attribute layer, so a value kept in the store counts with its
    // real length.
    const auto value = kx::xattr::get(path, name, links);
    if (!value)
        return Unexpected<Failure>(value.error());
    return qint64(value->size());
}

Expected<void, Failure> write(const QString& path, const QString& name, const QByteArray& value)
{
    // The size test follows a link while the write does not, as on macOS.
    const auto present = size(path, name, Links::Follow);
    // A lookup that fails for whatever reason, not just an absent attribute, counts as holding no
    // bytes and leads to CreateOnly.
    const bool holdsBytes = present && *present > 0;
    KX_BY_PATH("by name without following a link: a descriptor that does not follow one takes no attribute")
    return kx::xattr::set(path, name, value,
                          holdsBytes ? kx::xattr::WriteMode::ReplaceOnly : kx::xattr::WriteMode::CreateOnly,
                          Links::NoFollow);
    KX_BY_PATH_END
}

Expected<void, Failure> removeAll(const QString& path, Links links)
{
    const auto names = kx::xattr::list(path, links);
    if (!names) {
        // Links and some file systems hold no user attributes: nothing to remove.
        if (names.error().error == ENOTSUP || names.error().error == EPERM)
            return {};
        return Unexpected<Failure>(names.error());
    }
    std::optional<Failure> first;
    // ENODATA means the attribute went between the listing and its removal, which is the wanted
    // result, so it is no failure.
    for (const QString& name : *names) {
        KX_BY_PATH("each attribute of the item the caller names, a link's own included")
        const auto removed = kx::xattr::remove(path, name, links);
        KX_BY_PATH_END
        if (!removed && removed.error().error != ENODATA && !first)
            first = removed.error();
    }
    if (first)
        return Unexpected<Failure>(*first);
    return {};
}

Expected<void, Failure> removeAllBelow(const QString& path)
{
    std::optional<Failure> first;
    // If items 2 and 5 of 9 fail, all 9 are still tried and the error of item 2 is returned.
    auto clean = [&](const QString& item) {
        const auto removed = removeAll(item, Links::NoFollow);
        if (!removed && !first)
            first = removed.error();
    };
    clean(path);
    // The iterator yields what is below the path, not the path itself, hence the separate call
    // before it. Without FollowSymlinks it does not descend into linked folders.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        clean(it.next());
    if (first)
        return Unexpected<Failure>(*first);
    return {};
}

} // namespace kx::system::attributes
