/*
 * Answers questions about the running program from its main bundle, the process and an injected
 * signature source. The version numbers and the executable are read once into a shared, changeable
 * object, which is the default argument of the info functions; several of them ignore it and ask
 * the bundle or system directly. The signing functions share misCodeSigned, while the provider and
 * the describer sit in slots behind one mutex.
 */
#include "shared/kit/ApplicationInfo.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/bridge/ProcessInfo.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NativeRunningApplication.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Array.h"
#include "platform/system/MachineFacts.h"

#include <QFile>
#include <QStringList>

#include <mutex>

namespace Tarnkit {

int misCodeSigned = 0;

namespace {

std::mutex gSignatureMutex;
SelfSignatureProvider& provider()
{
    static SelfSignatureProvider slot;
    return slot;
}
CertificateDescriber& describer()
{
    static CertificateDescriber slot;
    return slot;
}

kx::ns::Ref<kx::ns::Dictionary> signingInformation()
{
    SelfSignatureProvider ask;
    {
        // The lock covers only the copy. The provider runs unlocked, so it may itself call the
        // setters without blocking on this non-recursive mutex.
        std::lock_guard lock(gSignatureMutex);
        ask = provider();
    }
    return ask ? ask() : nullptr;
}

QString shortDescription(const kx::ns::Object* certificate)
{
    CertificateDescriber describe;
    {
        std::lock_guard lock(gSignatureMutex);
        describe = describer();
    }
    // The default path dereferences the certificate, so callers must pass a non-null object.
    return describe ? describe(certificate) : certificate->description();
}

QString certificatesKey()
{
    return constantString(QStringLiteral("kSecCodeInfoCertificates"), QStringLiteral("Security"));
}

QString infoText(const QString& key)
{
    return RadoValue(Foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key)).toString();
}

ApplicationObject fromMainBundle()
{
    ApplicationObject app;
    app.version = infoText(QStringLiteral("CFBundleShortVersionString"));
    const QStringList parts = app.version.split(u'.');
    // A missing or non-numeric part becomes 0: "4.2" gives 4, 2, 0, and an empty version gives
    // three zeros.
    app.majorVersion = parts.value(0).toInt();
    app.minorVersion = parts.value(1).toInt();
    app.bugVersion = parts.value(2).toInt();
    app.nonReleaseVersion = infoText(QStringLiteral("CFBundleVersion")).toInt();
    QString executable = Foundation::Bundle::mainBundle()->executablePath();
    // Without an executable path from the bundle, the link Linux keeps for the running process
    // supplies it.
    if (executable.isEmpty())
        executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    app.executableFile = kx::FileItem(executable);
    return app;
}

} // namespace

ApplicationObject& application()
{
    // Initialised once, on first use; later changes through the returned reference are seen by
    // every call that relies on the default argument.
    static ApplicationObject app = fromMainBundle();
    return app;
}

QString infoLocalizedAppName(const ApplicationObject&)
{
    QString name = AppKit::RunningApplication::currentApplication()->localizedName();
    const qsizetype at = indexOfText(name, QStringLiteral(".debug"));
    // Six is the length of ".debug". Only the first occurrence goes, wherever it stands in the
    // name.
    if (at >= 0)
        name.remove(at, 6);
    return name;
}

float infoBuildVersion(const ApplicationObject& app)
{
    // The build number wins when positive, otherwise the major version stands in: version 4.2.1
    // with build 0 gives 4.
    return app.nonReleaseVersion > 0 ? float(app.nonReleaseVersion) : float(app.majorVersion);
}

QString infoVersionString(const ApplicationObject& app)
{
    if (!app.version.isEmpty())
        return app.version + QStringLiteral(" (") + kx::Variant(infoBuildVersion(app)).toString() + u')';
    // Puts the text together from the numbers when the version text is empty. A bug version of 0
    // is left out: 4, 2, 0 with build 310 gives "4.2 (310)".
    QString text = QString::number(app.majorVersion) + u'.' + QString::number(app.minorVersion);
    if (app.bugVersion > 0)
        text += u'.' + QString::number(app.bugVersion);
    return text + QStringLiteral(" (") + QString::number(app.nonReleaseVersion) + u')';
}

QString infoBundleIdentifier(const ApplicationObject&)
{
    return Foundation::Bundle::mainBundle()->bundleIdentifier();
}

QString infoOSVersion(const ApplicationObject&)
{
    return Foundation::NSProcessInfoCurrent()->operatingSystemVersionString();
}

QString infoComputerName(const ApplicationObject&)
{
    return kx::system::machine::computerName();
}

QString infoSigningIdentity(const ApplicationObject&)
{
    QString result = QStringLiteral("Not code signed");
    // Each call asks the provider again and overwrites the cached state; 1 stands unless a
    // certificate is found below.
    misCodeSigned = 1;
    const kx::ns::Ref<kx::ns::Dictionary> information = signingInformation();
    if (!information)
        return result;
    const auto certificates = kx::ns::refCast<kx::ns::Array>(information->objectForKey(certificatesKey()));
    if (certificates && certificates->count() > 0) {
        result = shortDescription(certificates->objectAtIndex(0).get());
        misCodeSigned = 2;
    }
    return result;
}

bool infoIsCodeSigned(const ApplicationObject&)
{
    // A settled state is returned without asking, so a provider set later shows here only after
    // misCodeSigned is 0 again or infoSigningIdentity() has run.
    if (misCodeSigned != 0)
        return misCodeSigned == 2;
    misCodeSigned = 1;
    const kx::ns::Ref<kx::ns::Dictionary> information = signingInformation();
    if (information && information->containsKey(certificatesKey()))
        misCodeSigned = 2;
    return misCodeSigned == 2;
}

QString infoPublisherSupportEmail(const ApplicationObject&) { return infoText(QStringLiteral("TWKXPublisherSupportEmail")); }
QString infoPublisherURL(const ApplicationObject&) { return infoText(QStringLiteral("TWKXPublisherURL")); }
QString infoPublisherName(const ApplicationObject&) { return infoText(QStringLiteral("TWKXPublisherName")); }
QString infoCopyright(const ApplicationObject&) { return infoText(QStringLiteral("NSHumanReadableCopyright")); }
QString infoProductURL(const ApplicationObject&) { return infoText(QStringLiteral("TWKXProductURL")); }

QString infoApplicationPath(const ApplicationObject&)
{
    return Foundation::Bundle::mainBundle()->bundlePath();
}

bool isTranslocated(const ApplicationObject& app)
{
    // Nine is the length of "/private/" with its closing slash, so "/privateer/app" does not
    // match.
    return sameText(app.executableFile.nativePath().left(9), QStringLiteral("/private/"));
}

kx::ns::Ref<kx::ns::Dictionary> selfSignatureInformation()
{
    return signingInformation();
}

void setSelfSignatureProvider(SelfSignatureProvider provider_)
{
    // A call that has already copied the old provider still finishes with it; later calls get the
    // new one.
    std::lock_guard lock(gSignatureMutex);
    provider() = std::move(provider_);
}

void setCertificateDescriber(CertificateDescriber describer_)
{
    std::lock_guard lock(gSignatureMutex);
    describer() = std::move(describer_);
}

} // namespace Tarnkit
