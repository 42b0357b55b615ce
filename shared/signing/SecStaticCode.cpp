/*
 * Opens an item on disk as a static code object and routes its validity check to the static check
 * of the handle it holds.
 */
#include "shared/signing/SecStaticCode.h"

#include "shared/signing/SecCodeHandle.h"

#include "platform/core/RuntimeException.h"
#include "platform/security/SecurityStatus.h"

namespace Security {

std::unique_ptr<SecStaticCode> SecStaticCode::createWithPath(const kx::FileItem& file)
{
    if (file.isNull())
        throw kx::NilObjectException();
    auto code = kx::codesign::StaticCode::createWithPath(file.nativePath());
    if (!code)
        return nullptr;
    kx::ns::Ref<SecCodeHandle> handle = SecCodeHandle::makeStatic(std::move(*code));
    // The local reference ends with this scope, so the new object's raw pointer needs a reference
    // of its own.
    handle->retain();
    return std::make_unique<SecStaticCode>(handle.get(), false);
}

std::uint32_t SecStaticCode::checkValidity(std::uint32_t flags)
{
    auto* handle = dynamic_cast<SecCodeHandle*>(instanceID);
    return std::uint32_t(handle ? handle->checkStaticValidity(flags) : kx::security::errSecParam);
}

} // namespace Security
