#include "shared/document/kxdCodeSigning.h"

#include "shared/document/DocumentSigningServices.h"

#include "shared/kit/Log.h"

kxdCodeSigning::kxdCodeSigning(kx::ns::Object* handle) : DocumentDictionary(handle)
{
    if (handle)
        return;
    setAppSandbox(10);
    setHardenRuntime(1);
    setGeneralOptions(32);
}

std::shared_ptr<DocumentSigningTeam> kxdCodeSigning::team()
{
    if (mTeam)
        return mTeam;
    if (!hasKey(QStringLiteral("team")))
        return nullptr;
    QString error;
    DocumentSigningServices* services = DocumentSigningServices::services();
    if (services)
        mTeam = services->createFromString(textValue(QStringLiteral("team")), error);
    else
        error = QStringLiteral("no keychain services to rebuild the team");
    if (!mTeam || !error.isEmpty())
        Tarnkit::log(QStringLiteral("kxdCodeSigning.team.Get Error recreating team: ") + error);
    return mTeam;
}

void kxdCodeSigning::setTeam(const std::shared_ptr<DocumentSigningTeam>& newTeam)
{
    mTeam = newTeam;
    if (!newTeam)
        remove(QStringLiteral("team"));
    else
        setTextAlways(QStringLiteral("team"), newTeam->toString());
}
