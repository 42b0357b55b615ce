// The certificate an archive job signs with, and the warning a packing run
// shows when it cannot: the signing team's installer certificate for an
// installer package, its Developer ID Application certificate for a disk
// image. Only a valid or expiring certificate is used for signing.
#pragma once

#include "platform/foundation/Object.h"

#include <QString>

#include <memory>

class certificateProxy;
class codesigningTeam;
class kestrixDocument;

namespace documentSigningCertificate {

struct check {
    // Empty: no warning.
    QString headline;
    QString detail;
    kx::ns::Object* icon = nullptr;
    // Empty: the archive stays unsigned.
    QString signingIdentifier;
    // Whether the document names a team at all.
    bool hasTeam = false;
};

// The document's signing team with its certificate roles; null without one.
std::shared_ptr<codesigningTeam> team(kestrixDocument& document);

// The installer certificate of `channel` (1: Developer ID Installer, any other:
// the App Store installer).
check installer(kestrixDocument& document, quint64 channel);
// The Developer ID Application certificate that signs a disk image.
check diskImage(kestrixDocument& document);

} // namespace documentSigningCertificate
