/*
 * Lets static code and the running program answer the same questions through one Foundation
 * object. A factory fills either m_static or m_running, and each method tests m_static first to
 * choose between the platform's static code and the stored signing information.
 */
#include "shared/signing/SecCodeHandle.h"

#include "platform/security/SecurityConstants.h"

namespace Security {

namespace {

const kx::ns::Class* handleClass()
{
    static const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("SecCode"), kx::ns::Class::NSObject());
    return cls;
}

} // namespace

SecCodeHandle::SecCodeHandle() : kx::ns::Object(handleClass()) {}

kx::ns::Ref<SecCodeHandle> SecCodeHandle::makeStatic(kx::codesign::StaticCode code)
{
    auto handle = kx::ns::Ref<SecCodeHandle>::adopt(new SecCodeHandle());
    handle->m_static = std::move(code);
    return handle;
}

kx::ns::Ref<SecCodeHandle> SecCodeHandle::makeRunning(kx::ns::Ref<kx::ns::Dictionary> information)
{
    auto handle = kx::ns::Ref<SecCodeHandle>::adopt(new SecCodeHandle());
    handle->m_running = std::move(information);
    return handle;
}

QString SecCodeHandle::description() const
{
    if (m_static)
        return QStringLiteral("<SecStaticCode %1>").arg(m_static->path());
    return QStringLiteral("<SecCode running program>");
}

kx::ns::Ref<kx::ns::Dictionary> SecCodeHandle::copySigningInformation() const
{
    if (m_static)
        return m_static->signingInformation().toDictionary();
    // Without stored information the result is an empty dictionary, so lookups find nothing
    // instead of meeting null.
    return m_running ? m_running : kx::ns::Dictionary::make();
}

std::int32_t SecCodeHandle::checkStaticValidity(std::uint32_t flags) const
{
    if (m_static)
        return m_static->validate(flags).status;
    const QString certificates = kx::security::keyID(QStringLiteral("kSecCodeInfoCertificates"));
    // For the running program the flags have no effect: it counts as signed when its information
    // has a certificates entry, and as unsigned otherwise.
    return m_running && m_running->containsKey(certificates) ? 0 : kx::codesign::errSecCSUnsigned;
}

std::int32_t SecCodeHandle::checkDynamicValidity(std::uint32_t flags) const
{
    return checkStaticValidity(flags);
}

} // namespace Security
