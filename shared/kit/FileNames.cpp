#include "shared/kit/FileNames.h"

#include "platform/core/RuntimeException.h"

namespace Tarnkit {

QString nameExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString nameWithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void requireItem(const kx::FileItem& item, const char* operation)
{
    if (item.isNull())
        throw kx::NilObjectException(QStringLiteral("%1: the file item is nil.").arg(QLatin1String(operation)));
}

QString nameExtension(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.nameExtension");
    return nameExtension(item.name());
}

QString nameWithoutExtension(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.nameWithoutExtension");
    return nameWithoutExtension(item.name());
}

kx::ns::Ref<kx::ns::Url> NSURL(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.NSURL");
    return kx::ns::Url::fileURLWithPath(item.nativePath(), item.isFolder());
}

} // namespace Tarnkit
