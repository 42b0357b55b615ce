// The keychain layer behind the document's signing interfaces. Both programs
// register the same services; they differ only in the build of the teams they
// make (the GUI's listen on the bus, the console helper's do not).
#pragma once

#include "shared/document/DocumentCertificate.h"
#include "shared/document/DocumentSigningServices.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/codesigningTeam.h"

#include <memory>

namespace Security {

class DocumentTeam : public DocumentSigningTeam {
public:
    explicit DocumentTeam(std::shared_ptr<codesigningTeam> team) : m_team(std::move(team)) {}

    QString name() const override { return m_team->name; }
    void setName(const QString& name) override { m_team->name = name; }
    QString ID() const override { return m_team->ID; }
    void setID(const QString& ID) override { m_team->ID = ID; }
    QString toString() const override { return m_team->toString(); }
    void update() override { m_team->update(); }

    const std::shared_ptr<codesigningTeam>& team() const { return m_team; }

private:
    std::shared_ptr<codesigningTeam> m_team;
};

class DocumentCertificateAdapter : public DocumentCertificate {
public:
    explicit DocumentCertificateAdapter(SecCertificateRef certificate) : m_certificate(std::move(certificate)) {}

    QString issuedBy() override { return m_certificate->issuedBy(); }
    QString subjectOrganization() override { return m_certificate->subjectOrganization(); }
    QString subjectOrganizationalUnit() override { return m_certificate->subjectOrganizationalUnit(); }
    qint64 codesignStatus() override { return m_certificate->codesignStatus(); }

private:
    SecCertificateRef m_certificate;
};

// Registers the services, with teams of the given build.
void installDocumentSigningServices(codesigningTeam::Build build = codesigningTeam::Build::Application);

} // namespace Security
