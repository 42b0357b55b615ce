// The fields of a signing certificate that the document reads: the import of
// previous-generation documents forms a team and picks the channel from them,
// and the token replacement names the publisher. The keychain layer's
// certificate implements it; each field is read once and kept there.
#pragma once

#include <QString>

class DocumentCertificate {
public:
    virtual ~DocumentCertificate() = default;

    // The issuer's common name ("Developer ID Certification Authority").
    virtual QString issuedBy() = 0;
    virtual QString subjectOrganization() = 0;
    // The developer team identifier.
    virtual QString subjectOrganizationalUnit() = 0;
    // 0 not a leaf; 1 no code-signing usage; 2 code signing and the user
    // identifier equals the unit; 3 code signing otherwise.
    virtual qint64 codesignStatus() = 0;
};
