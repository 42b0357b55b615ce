#include "shared/document/kxdCodeSigning.h"

#include "shared/document/DocumentSigningServices.h"

#include "shared/kit/Log.h"

kxdCodeSigning::kxdCodeSigning(kx::ns::Object* handle) : DocumentDictionary(handle)
{
    if (handle)
        return;
    setAppSandbox(10);
    setHardenRuntime(1);
    setGeneralOptions(qint64(kGeneralOptionDeveloperChannelForDebugging));
}

std::shared_ptr<DocumentSigningTeam> kxdCodeSigning::team()
{
    if (m_team)
        return m_team;
    if (!hasKey(DocumentSettingsKeys::Codesigning::kTeam.key))
        return nullptr;
    QString error;
    DocumentSigningServices* services = DocumentSigningServices::services();
    const QString stored = value(DocumentSettingsKeys::Codesigning::kTeam).toString();
    if (services)
        m_team = m_quietTeam ? services->createQuietFromString(stored, error) : services->createFromString(stored, error);
    else
        error = QStringLiteral("no keychain services to rebuild the team");
    if (!m_team || !error.isEmpty())
        Tarnkit::log(QStringLiteral("kxdCodeSigning.team.Get Error recreating team: ") + error);
    return m_team;
}

void kxdCodeSigning::setTeam(const std::shared_ptr<DocumentSigningTeam>& newTeam)
{
    m_team = newTeam;
    if (!newTeam)
        remove(DocumentSettingsKeys::Codesigning::kTeam.key);
    else
        set(DocumentSettingsKeys::Codesigning::kTeam, newTeam->toString());
}
