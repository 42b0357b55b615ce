// Test-only signing, just enough to give the validator real signatures to
// check: re-signs a thin 64-bit Mach-O (the fixture kit's arm64 files) with the
// format model's serializers (ad hoc, or with a CMS made by OpenSSL from a
// certificate of the kit), seals bundle folders with the default rules, and
// builds a minimal signed UDIF image. The product's signer lives elsewhere.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace cstest {

struct CmsSigner {
    QString certificate;          // kit name: "developer-id-application"
    QStringList issuers;          // kit names, carried in the CMS
    QDateTime signingTime;
    bool timestamp = false;       // add a token from the kit's "tsa"
};

struct SignOptions {
    QByteArray identifier = "com.example.tool";
    std::optional<QByteArray> team;
    std::uint32_t flags = 0x2;                  // adhoc
    QHash<std::uint32_t, QByteArray> external;  // 1 Info.plist, 3 CodeResources, 6 image trailer
    std::optional<QByteArray> designatedRequirement;   // a requirement blob for the set
    std::optional<CmsSigner> cms;
    std::optional<QByteArray> entitlementsXml;
};

// A thin 64-bit Mach-O, re-signed; throws std::runtime_error on failure.
QByteArray resignMachO(QByteArray slice, const SignOptions& options);

// A detached CMS over `content` with the Apple attributes for `cdhashes`.
QByteArray makeCms(const QByteArray& content, const QList<QByteArray>& cdhashes,
                   const QList<QByteArray>& fullHashes, const CmsSigner& signer);

// Writes `Contents/_CodeSignature/CodeResources` (or `<root>/_CodeSignature/…`)
// for the files under `sealRoot`, leaving out `mainExecutable` (relative).
// Nested code (Mach-O files and bundles under nested rules) is recorded by
// cdhash and designated requirement. Returns the file's bytes.
QByteArray sealFolder(const QString& sealRoot, const QString& mainExecutable);

// An app at `path`: Contents/Info.plist (identifier, executable "Tool"),
// Contents/MacOS/Tool (the kit's arm64 executable), Contents/Resources/a.txt,
// optional extra files (relative to Contents), sealed and signed ad hoc or
// with `cms`.
void makeSignedApp(const QString& path, const QHash<QString, QByteArray>& extraFiles = {},
                   const std::optional<CmsSigner>& cms = std::nullopt,
                   const std::optional<QByteArray>& team = std::nullopt, bool developerIdRequirement = false);
// Re-seals and re-signs an app made above after its files changed.
void resealApp(const QString& path, const std::optional<CmsSigner>& cms = std::nullopt,
               const std::optional<QByteArray>& team = std::nullopt, bool developerIdRequirement = false);

// A versioned framework at `path` (Name.framework/Versions/A/{Name,
// Resources/Info.plist, Resources/data.txt}, with the usual root links),
// sealed and signed ad hoc; run again to re-sign after a change.
void makeSignedFramework(const QString& path, const QByteArray& resource = "data\n");

// A minimal UDIF image: data, a signature (ad hoc, or with `cms`), the trailer.
QByteArray makeSignedDiskImage(const std::optional<CmsSigner>& cms = std::nullopt,
                               const std::optional<QByteArray>& team = std::nullopt, bool sign = true);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// The kit's certificate file path ("certs/<name>.pem").
QString kitFile(const QString& name);
// Puts the kit's root into the emulated system roots (the sandbox's KX_ROOT).
void installKitRoot();

} // namespace cstest
