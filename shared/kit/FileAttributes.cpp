/*
 * Moves attribute values between files and memory blocks: the write looks and stores through one
 * descriptor, the read goes by path.
 */
#include "shared/kit/FileAttributes.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/RuntimeException.h"

namespace Tarnkit {

bool xattrSetIn(int folder, const QString& item, const QString& name, const kx::MemoryBlock& value)
{
    if (value.isNull())
        throw kx::NilObjectException(QStringLiteral("Tarnkit.xattrSetIn: the value is nil."));
    const kx::FileDescriptor opened = kx::xattr::openForAttributes(folder, item);
    if (!opened.valid())
        return false;
    // getxattr without a buffer: absent or empty creates, a value is replaced.
    const auto present = kx::xattr::getOn(opened.get(), name);
    // A failed look also picks create-only, so a value that exists but could not be read is
    // refused, not overwritten.
    const auto mode = present && !present->isEmpty() ? kx::xattr::WriteMode::ReplaceOnly : kx::xattr::WriteMode::CreateOnly;
    return bool(kx::xattr::setOn(opened.get(), name, value.toByteArray(), mode));
}

kx::MemoryBlock xattrGet(const QString& path, const QString& name)
{
    const auto value = kx::xattr::get(path, name, kx::xattr::Links::Follow);
    // The failure test comes first, so value() is only asked of a read that succeeded.
    if (!value || value.value().isEmpty())
        return nullptr;
    return kx::MemoryBlock::fromBytes(value.value());
}

} // namespace Tarnkit
