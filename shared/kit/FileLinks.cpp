#include "shared/kit/FileLinks.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/system/AliasFile.h"
#include "platform/foundation/Error.h"
#include "platform/system/UniformTypes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Tarnkit {

namespace {

QString systemDescription(const QString& what, const QString& name, int error)
{
    return QStringLiteral("%1 \u201C%2\u201D couldn\u2019t be made: %3")
        .arg(what, name, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

bool createAlias(const kx::FileItem& alias, const kx::FileItem& target, quint64 options, QString& error)
{
    requireItem(alias, "Tarnkit.createAlias");
    requireItem(target, "Tarnkit.createAlias");
    // Our alias format has no variants, so the options only travel along.
    options = setBit(options, kBookmarkSuitableForAlias, true);
    (void)options;
    if (!target.exists()) {
        error = kx::ns::Error::noSuchFileDescription(target.name());
        return false;
    }
    const auto made = kx::system::AliasFile::create(alias.nativePath(), target.nativePath());
    if (!made) {
        error = made.error();
        return false;
    }
    return true;
}

bool createHardLink(const kx::FileItem& link, const kx::FileItem& existing, QString& error)
{
    requireItem(link, "Tarnkit.createHardLink");
    requireItem(existing, "Tarnkit.createHardLink");
    if (::link(QFile::encodeName(existing.nativePath()).constData(), QFile::encodeName(link.nativePath()).constData()) != 0) {
        error = systemDescription(QStringLiteral("The link"), link.name(), errno);
        return false;
    }
    return true;
}

bool createSymbolicLink(const kx::FileItem& link, const QString& destination, QString& error)
{
    requireItem(link, "Tarnkit.createSymbolicLink");
    if (::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(link.nativePath()).constData()) != 0) {
        error = systemDescription(QStringLiteral("The symbolic link"), link.name(), errno);
        return false;
    }
    return true;
}

QString resolvedAliasPath(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.resolvedAliasPath");
    const QString path = item.nativePath();
    const QString type = AppKit::startedWorkspace("Tarnkit.resolvedAliasPath").typeOfFile(path);
    if (kx::system::uti::conformsTo(type, QStringLiteral("public.symlink")))
        return QFileInfo(path).canonicalFilePath();
    if (kx::system::AliasFile::isAlias(path)) {
        const auto target = kx::system::AliasFile::resolve(path);
        return target ? target.value() : QString();
    }
    // Not an alias: the item stands for itself, as long as it is there.
    return QFileInfo::exists(path) ? path : QString();
}

kx::FileItem resolvedAlias(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.resolvedAlias");
    return kx::FileItem::resolvingAlias(item.nativePath());
}

} // namespace Tarnkit
