// Certificates found by a name: by keychain label (the certificate's subject
// summary) in the user's search list, or among the certificates offered for
// signing by subject summary; the Apple authority certificates that the
// signing certificates depend on; and the security interface bundle that
// gives the keychain and certificate images.
#pragma once

#include "shared/signing/SecCertificate.h"
#include "shared/signing/SigningServices.h"

#include <QString>

namespace Security {

// The first certificate whose label is `name`, or null with the status text
// in `errorText` (emptied at the start).
SecCertificateRef certificateNamed(const QString& name, QString& errorText);
// Every certificate whose label is `name`, in the keychains' order; empty with
// the status text on failure. `errorText` is emptied only on success.
SecCertificateList certificatesbyName(const QString& name, QString& errorText);
// The offered signing certificates whose subject summary is `name` (letter
// case ignored), those without an expiry date first, then earliest expiry.
SecCertificateList certificatesNamed(const QString& name);

// The certificates the keychains hold under the two authority names (in
// their order, unchecked for duplicates), then each further direct issuer of
// a team certificate issued by one of those authorities, once.
SecCertificateList obtainAuthorityCertificates();

// The bundle the GUI registered a loader for; null when it cannot be loaded
// (the next read tries again).
std::shared_ptr<SecurityInterfaceBundle> securityInterfaceBundle();

} // namespace Security
