// The native handle of a code object (what SecStaticCodeRef and SecCodeRef
// are on the Mac): a Foundation object holding either the static code read
// from disk or the running program's signing information, with the platform
// calls the code-object wrappers make on it.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"
#include "platform/security/StaticCode.h"

#include <cstdint>
#include <optional>

namespace Security {

class SecCodeHandle : public kx::ns::Object {
public:
    static kx::ns::Ref<SecCodeHandle> makeStatic(kx::codesign::StaticCode code);
    // The running program, described by the signing information it was given.
    static kx::ns::Ref<SecCodeHandle> makeRunning(kx::ns::Ref<kx::ns::Dictionary> information);

    bool isStatic() const { return m_static.has_value(); }
    QString description() const override;

    // SecCodeCopySigningInformation: a new dictionary (never nil here).
    kx::ns::Ref<kx::ns::Dictionary> copySigningInformation() const;
    // SecStaticCodeCheckValidity; for running code, whether it is signed.
    std::int32_t checkStaticValidity(std::uint32_t flags) const;
    // SecCodeCheckValidity: the running program cannot change under us, so
    // only its signedness matters; static code is checked statically.
    std::int32_t checkDynamicValidity(std::uint32_t flags) const;

private:
    SecCodeHandle();
    std::optional<kx::codesign::StaticCode> m_static;
    kx::ns::Ref<kx::ns::Dictionary> m_running;
};

} // namespace Security
