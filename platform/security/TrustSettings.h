// The user's per-certificate trust settings, as the Mac's certificate trust
// panel sets them: "trustRoot" (always trust, as an anchor) or "deny". Kept
// in the text file "trust-settings" of the user's keychains folder, one
// certificate a line: its SHA-1 in upper-case hexadecimal, a blank, the
// setting. Lines we cannot read are ignored.
#pragma once

#include "platform/security/Certificate.h"
#include "platform/security/SecurityStatus.h"

namespace kx::security {

class TrustSettings {
public:
    enum class Setting { Unspecified, TrustRoot, Deny };

    static QString file();
    static Setting settingFor(const Certificate& certificate);
    // Unspecified removes the certificate's line.
    static OSStatus set(const Certificate& certificate, Setting setting);
    // Every certificate's setting, by SHA-1 hex.
    static QHash<QString, Setting> all();
};

} // namespace kx::security
