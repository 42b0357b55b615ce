// A fixture's aliases and links, made as the program makes them: beneath the
// folder of the place they go, held for the call. A fixture names its items
// by path inside the test's own scratch folder.
#pragma once

#include "platform/system/HeldFolder.h"
#include "shared/kit/FileLinks.h"

namespace kxtest {

template <typename Make>
bool makeBeneathParent(const kx::FileItem& item, QString& error, Make make)
{
    auto folder = kx::system::HeldFolder::open(item.parent().nativePath());
    if (!folder) {
        error = folder.error();
        return false;
    }
    return make(*folder, item.name());
}

inline bool createAlias(const kx::FileItem& alias, const kx::FileItem& target, quint64 options, QString& error)
{
    return makeBeneathParent(alias, error, [&](const kx::system::HeldFolder& folder, const QString& name) {
        return Tarnkit::createAliasIn(folder, name, target, options, error);
    });
}

inline bool createHardLink(const kx::FileItem& link, const kx::FileItem& existing, QString& error)
{
    return makeBeneathParent(link, error, [&](const kx::system::HeldFolder& folder, const QString& name) {
        return Tarnkit::createHardLinkIn(folder, name, existing, error);
    });
}

inline bool createSymbolicLink(const kx::FileItem& link, const QString& destination, QString& error)
{
    return makeBeneathParent(link, error, [&](const kx::system::HeldFolder& folder, const QString& name) {
        return Tarnkit::createSymbolicLinkIn(folder, name, destination, error);
    });
}

} // namespace kxtest
