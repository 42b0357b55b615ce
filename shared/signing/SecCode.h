// The code object of the running program, and the base of the static code
// object of a file or bundle: the certificates that signed it (signing
// certificate first), identifier, team, entitlements, flags, hardened runtime
// and validity. The signing information is fetched once, on first need, and
// kept for the object's life; a failed fetch is tried again at the next read.
//
// Certificates come back as the keychain layer's certificates.
#pragma once

#include "shared/bridge/NSObjectWrapper.h"

#include "platform/core/DateTime.h"
#include "platform/core/Dictionary.h"
#include "platform/security/Certificate.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Security {

// Validity flags of the system's code-signing layer used here.
inline constexpr std::uint32_t kSecCSCheckNestedCode = 8;
inline constexpr std::uint32_t kSecCSStrictValidate = 16;
inline constexpr std::uint32_t kSecCSRestrictSymlinks = 128;
inline constexpr std::uint32_t kSecCodeSignatureRuntime = 0x10000;

class SecCode : public Foundation::NSObjectWrapper {
public:
    explicit SecCode(kx::ns::Object* handle = nullptr, bool retain = true, std::shared_ptr<void> parent = nullptr);
    ~SecCode() override;

    // Static validation; the first flag adds nested code, the second strict
    // validation with the symbolic-link restriction. On failure errorText
    // receives the system's text for the status.
    virtual bool validate(bool nestedCode, bool strict, QString& errorText);
    // Signing certificate first; nullopt when the signature has none.
    virtual std::optional<QList<kx::security::Certificate>> certificates();
    // The platform status, 0 for valid.
    virtual std::uint32_t checkValidity(std::uint32_t flags);
    virtual std::uint32_t checkValidityWithErrors(std::uint32_t flags);

    // The running program's code object, or nullptr (with a log line) when it
    // has no signature to ask.
    static std::unique_ptr<SecCode> copySelf();

    // The signing-information dictionary's handle, 0 while it cannot be fetched.
    std::uint64_t iValues();
    std::optional<kx::DateTime> unsecureSignedTimeStamp();
    QString teamIdentifier();
    std::optional<kx::DateTime> secureSignedTimeStamp();
    QString requirements();
    kx::Dictionary entitlements();
    QString format();
    QString identifier();
    std::uint64_t trust();
    std::uint64_t flags();
    bool isHardened();

protected:
    kx::ns::Ref<kx::ns::Object> valueForConstant(const char* constantName);

    kx::ns::Dictionary* miValues = nullptr;
};

} // namespace Security
