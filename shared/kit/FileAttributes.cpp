#include "shared/kit/FileAttributes.h"

#include "platform/core/ByPath.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/RuntimeException.h"

namespace Tarnkit {

namespace {

// getxattr without a buffer: the value's length, or -1 when absent or unreadable.
qint64 attributeSize(const QString& path, const QString& name)
{
    const auto value = kx::xattr::get(path, name, kx::xattr::Links::Follow);
    return value ? value.value().size() : -1;
}

} // namespace

bool xattrSet(const QString& path, const QString& name, const kx::MemoryBlock& value)
{
    const qint64 present = attributeSize(path, name);
    if (value.isNull())
        throw kx::NilObjectException(QStringLiteral("Tarnkit.xattrSet: the value is nil."));
    const auto mode = present < 1 ? kx::xattr::WriteMode::CreateOnly : kx::xattr::WriteMode::ReplaceOnly;
    KX_BY_PATH("an attribute on the file the caller names by path; no descriptor of it is held")
    return bool(kx::xattr::set(path, name, value.toByteArray(), mode, kx::xattr::Links::NoFollow));
    KX_BY_PATH_END
}

kx::MemoryBlock xattrGet(const QString& path, const QString& name)
{
    const auto value = kx::xattr::get(path, name, kx::xattr::Links::Follow);
    if (!value || value.value().isEmpty())
        return nullptr;
    return kx::MemoryBlock::fromBytes(value.value());
}

} // namespace Tarnkit
