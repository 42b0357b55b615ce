#include "tests/helper/WrapKit.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/KeychainSearchList.h"

#include <QDir>

namespace kxtest::wrapkit {

using namespace kx::security;

namespace {

QString importInto(const Keychain& keychain, const QString& file)
{
    const OSStatus status = keychain.importFile(file);
    if (status != errSecSuccess && status != errSecDuplicateItem)
        return QStringLiteral("cannot import %1 (status %2)").arg(file).arg(status);
    return {};
}

QString openOrCreate(const QString& path, Keychain& keychain)
{
    QDir().mkpath(QFileInfo(path).path());
    const OSStatus status = Keychain::create(path, keychain);
    if (status == errSecDuplicateItem) {
        keychain = Keychain(path);
        return {};
    }
    if (status != errSecSuccess)
        return QStringLiteral("cannot make the keychain %1 (status %2)").arg(path).arg(status);
    return {};
}

} // namespace

QString installSigningKeychain(const QString& certsFolder, const QStringList& identities)
{
    Keychain roots;
    QString error = openOrCreate(KeychainSearchList::systemRootsPath(), roots);
    if (error.isEmpty())
        error = importInto(roots, certsFolder + QStringLiteral("/root-ca.pem"));
    Keychain login;
    if (error.isEmpty())
        error = openOrCreate(KeychainSearchList::loginKeychainPath(), login);
    for (const QString& authority : {QStringLiteral("developer-id-ca"), QStringLiteral("wwdr-ca")})
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + authority + QStringLiteral(".pem"));
    for (const QString& name : identities) {
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + name + QStringLiteral(".pem"));
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + name + QStringLiteral(".key"));
    }
    if (error.isEmpty() && KeychainSearchList::set({login.path()}) != errSecSuccess)
        error = QStringLiteral("cannot write the keychain search list");
    return error;
}

QString saveWrapDocument(const QString& path, const WrapDocument& spec)
{
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(path));
    document->setChannel(spec.channel);

    const auto signing = document->codesigning();
    if (spec.team)
        signing->setTextAlways(QStringLiteral("team"), QString::fromLatin1(kTeamText));
    if (spec.hardenRuntime)
        signing->setHardenRuntime(*spec.hardenRuntime);
    if (spec.appSandbox)
        signing->setAppSandbox(*spec.appSandbox);
    if (spec.generalOptions)
        signing->setGeneralOptions(qint64(*spec.generalOptions));

    const auto cleaning = document->cleaning();
    cleaning->setAllowedArchitecturesWeb(spec.architecturesWeb);
    cleaning->setAllowedArchitecturesAppStore(spec.architecturesAppStore);
    cleaning->setLanguagePacksRemoveByCode(spec.removeLanguages);

    for (const auto& [key, value] : spec.infoPlist)
        document->infoPlist()->value(key, kx::ns::String::make(value).get());
    for (const auto& [key, value] : spec.entitlements)
        document->entitlements()->value(key, kx::ns::Number::withBool(value).get());

    namespace keys = DocumentSettingsKeys;
    const bool elsewhere = !spec.destination.isEmpty();
    document->destination->value(keys::kDestinationOptions, kx::ns::Number::withInteger(elsewhere ? 1 : 0).get());
    document->destination->value(keys::kDestinationPath, kx::ns::String::make(spec.destination).get());
    document->destination->value(keys::kDestinationSubFolderName, kx::ns::String::make({}).get());

    QString error;
    if (!document->save(error))
        return error.isEmpty() ? QStringLiteral("cannot save %1").arg(path) : error;
    return {};
}

} // namespace kxtest::wrapkit
