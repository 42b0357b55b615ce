// Facts about the running program: its names, version texts, identifier, the
// publisher keys of its own Info.plist, the system version, the computer's
// name, the architecture it runs as, its own signature and whether it runs
// from a translocated copy. Computed on demand; only the signing state is
// cached.
//
// The program's own signature comes from an injectable provider (what
// SecCodeCopySelf and SecCodeCopySigningInformation would give): by default
// the program is not signed, as our programs are ELF files.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <functional>

namespace Tarnkit {

// The framework's application object: the version the build gives the
// program and its executable file.
struct ApplicationObject {
    QString version;   // "4.2.1"; may be empty
    int majorVersion = 0;
    int minorVersion = 0;
    int bugVersion = 0;
    int nonReleaseVersion = 0;
    kx::FileItem executableFile;
};

// The running program's. Filled at first use from the main bundle's
// Info.plist ("CFBundleShortVersionString", "CFBundleVersion") and the
// executable; a program or a test may change it.
ApplicationObject& application();

QString infoLocalizedAppName(const ApplicationObject& app = application());
QString infoVersionString(const ApplicationObject& app = application());
QString infoBundleIdentifier(const ApplicationObject& app = application());
float infoBuildVersion(const ApplicationObject& app = application());
QString infoOSVersion(const ApplicationObject& app = application());
QString infoComputerName(const ApplicationObject& app = application());
QString infoSigningIdentity(const ApplicationObject& app = application());
QString infoPublisherSupportEmail(const ApplicationObject& app = application());
QString infoPublisherURL(const ApplicationObject& app = application());
QString infoPublisherName(const ApplicationObject& app = application());
QString infoCopyright(const ApplicationObject& app = application());
QString infoProductURL(const ApplicationObject& app = application());
QString infoArchitecture(bool displayName, const ApplicationObject& app = application());
bool infoIsCodeSigned(const ApplicationObject& app = application());
QString infoApplicationPath(const ApplicationObject& app = application());
bool isTranslocated(const ApplicationObject& app = application());

// 0 not yet determined, 1 not signed with certificates, 2 signed.
extern int misCodeSigned;

// The program's own signing information, or nil when the program has no
// signature to ask (a failed SecCodeCopySelf or SecCodeCopySigningInformation).
// Its "certificates" array holds the chain, leaf first.
using SelfSignatureProvider = std::function<kx::ns::Ref<kx::ns::Dictionary>()>;
// The short description of a certificate object (its common name).
using CertificateDescriber = std::function<QString(const kx::ns::Object* certificate)>;
// Empty functions put back the defaults (not signed; the object's description).
void setSelfSignatureProvider(SelfSignatureProvider provider);
// What the provider answers now (nil by default): the code-object layer's
// running code reads it, so both agree on the program's signature.
kx::ns::Ref<kx::ns::Dictionary> selfSignatureInformation();
void setCertificateDescriber(CertificateDescriber describer);

} // namespace Tarnkit
