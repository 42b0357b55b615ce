// Provisioning profiles as the program reads them: the file decoded by the
// security tool's `cms -D` (the stand-in in the toolbox, run as the program
// runs it), the property list it prints, then every value the profile
// pages and the signing steps read. Profiles come with downloaded projects
// and from the developer site. Nothing may crash or hang; a profile that
// reads has a dictionary at its root. (Its developer certificates are read
// by the certificate reader, fuzzed on its own: taking them as the signing
// layer's objects would bring that layer into the fuzz tree.)

#include "shared/bundle/provisioningProfileObject.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Dictionary.h"

#include "tests/fuzz/FuzzHome.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = kxfuzz::freshWorkFolder() + QStringLiteral("/Profile.provisionprofile");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    QString error;
    const auto profile = provisioningProfileObject::createWithFile(kx::FileItem(path), error);
    if (!profile)
        return 0;
    if (!profile->NSDictionaryValue() || !profile->NSDictionaryValue()->isKindOfClass(kx::ns::Class::NSDictionary()))
        std::abort();
    (void)profile->applicationName();
    (void)profile->identifierPrefix();
    (void)profile->teamIdentifier();
    (void)profile->teamName();
    (void)profile->name();
    (void)profile->UUID();
    (void)profile->Version();
    (void)profile->TimeToLive();
    (void)profile->creationDate();
    (void)profile->expirationDate();
    (void)profile->entitlements();
    (void)profile->restrictedDevices();
    (void)profile->isRestrictedToDevices();
    (void)profile->bundleIdentifier();
    (void)profile->platforms();
    return 0;
}
