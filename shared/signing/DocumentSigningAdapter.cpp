#include "shared/signing/DocumentSigningAdapter.h"

#include "shared/signing/SecurityLookups.h"

namespace Security {

namespace {

class KeychainSigningServices : public DocumentSigningServices {
public:
    explicit KeychainSigningServices(codesigningTeam::Build build) : m_build(build) {}

    std::shared_ptr<DocumentSigningTeam> newTeam() override
    {
        return std::make_shared<DocumentTeam>(codesigningTeam::create(m_build));
    }
    std::shared_ptr<DocumentSigningTeam> createFromString(const QString& text, QString& error) override
    {
        std::shared_ptr<codesigningTeam> team = codesigningTeam::createFromString(text, error, m_build);
        if (!team)
            return nullptr;
        return std::make_shared<DocumentTeam>(std::move(team));
    }
    std::shared_ptr<DocumentSigningTeam> createQuietFromString(const QString& text, QString& error) override
    {
        std::shared_ptr<codesigningTeam> team =
            codesigningTeam::createFromString(text, error, m_build, codesigningTeam::Listening::quiet);
        if (!team)
            return nullptr;
        return std::make_shared<DocumentTeam>(std::move(team));
    }
    std::shared_ptr<DocumentCertificate> certificateNamed(const QString& label, QString& error) override
    {
        SecCertificateRef certificate = Security::certificateNamed(label, error);
        if (!certificate)
            return nullptr;
        return std::make_shared<DocumentCertificateAdapter>(std::move(certificate));
    }

private:
    const codesigningTeam::Build m_build;
};

} // namespace

void installDocumentSigningServices(codesigningTeam::Build build)
{
    DocumentSigningServices::registerServices(std::make_shared<KeychainSigningServices>(build));
}

} // namespace Security
