// Finds the signing identity codesign is given: forty hexadecimal digits are
// a certificate's SHA-1; any other text is matched against the common names
// of the code-signing identities in the user's keychain search list (an exact
// name wins over names that merely contain it). Expired certificates and
// certificates without the code-signing usage are not candidates.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Identity.h"

namespace kx::tools::codesign {

enum class IdentityUse { Code, Installer };

// The error is the real tool's line without the leading "<name>: ".
kx::Expected<kx::security::Identity> findSigningIdentity(const QString& name, IdentityUse use = IdentityUse::Code);

} // namespace kx::tools::codesign
