// The keychain layer behind the document's signing interfaces. Both programs
// register the same services; they differ only in the team class (the GUI's
// listens on the bus, the console helper's does not), so the adapters are
// templates over it.
#pragma once

#include "shared/document/DocumentCertificate.h"
#include "shared/document/DocumentSigningServices.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityLookups.h"

#include <functional>
#include <memory>

namespace Security {

template <typename Team>
class DocumentTeam : public DocumentSigningTeam {
public:
    explicit DocumentTeam(std::shared_ptr<Team> team) : m_team(std::move(team)) {}

    QString name() const override { return m_team->name; }
    void setName(const QString& name) override { m_team->name = name; }
    QString ID() const override { return m_team->ID; }
    void setID(const QString& ID) override { m_team->ID = ID; }
    QString toString() const override { return m_team->toString(); }
    void update() override { m_team->update(); }

    const std::shared_ptr<Team>& team() const { return m_team; }

private:
    std::shared_ptr<Team> m_team;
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

template <typename Team>
class DocumentSigningServicesFor : public DocumentSigningServices {
public:
    explicit DocumentSigningServicesFor(std::function<std::shared_ptr<Team>()> makeTeam)
        : m_makeTeam(std::move(makeTeam))
    {
    }

    std::shared_ptr<DocumentSigningTeam> newTeam() override
    {
        return std::make_shared<DocumentTeam<Team>>(m_makeTeam());
    }
    std::shared_ptr<DocumentSigningTeam> createFromString(const QString& text, QString& error) override
    {
        std::shared_ptr<Team> team = Team::createFromString(text, error);
        if (!team)
            return nullptr;
        return std::make_shared<DocumentTeam<Team>>(std::move(team));
    }
    std::shared_ptr<DocumentCertificate> certificateNamed(const QString& label, QString& error) override
    {
        SecCertificateRef certificate = Security::certificateNamed(label, error);
        if (!certificate)
            return nullptr;
        return std::make_shared<DocumentCertificateAdapter>(std::move(certificate));
    }

private:
    std::function<std::shared_ptr<Team>()> m_makeTeam;
};

// The GUI's services: teams that listen on the bus.
void installDocumentSigningServices();

} // namespace Security
