// productbuild: makes a product archive (flat installer package) of one
// application bundle, signed with an installer identity when asked.
//
//   productbuild --component <app> <install location> [--sign <identity> [--timestamp]] <product.pkg>
//
// The package is built in a temporary folder beside the output and renamed
// into place, so an output appears whole or not at all; an unknown identity
// writes nothing. This tool is no Mach-O, so it has no version to report.
#include "platform/security/KeychainSearchList.h"
#include "platform/core/CLocale.h"
#include "platform/tools/archive/ToolWordings.h"
#include "platform/tools/codesign/IdentityLookup.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/productbuild/ProductArchive.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <memory>

using namespace kx;
using namespace kx::archive;

namespace {

int usage()
{
    tools::writeErr(QByteArray(wording::kProductbuildUsage));
    return 1;
}

// Each arg() call fills the lowest-numbered place marker still in the text, so the values must be
// listed in the order of the wording's %1, %2 and so on.
void say(const char* line, const QStringList& values)
{
    QString text = QString::fromUtf8(line);
    for (const QString& value : values)
        text = text.arg(value);
    tools::writeErr(text);
}

// The identity's certificate and its issuers up to a self-issued one, from the
// search list and the system's roots.
QList<security::Certificate> chainOf(const security::Certificate& leaf)
{
    // The search list's keychains go first and the system roots last. The issuer search takes the
    // first match, so a certificate in the user's keychains wins over an equal one among the
    // roots. A keychain that cannot be read is skipped.
    QList<security::Keychain> keychains;
    security::KeychainSearchList::copy(keychains);
    keychains.append(security::Keychain(security::KeychainSearchList::systemRootsPath()));
    QList<security::Certificate> pool;
    for (const security::Keychain& keychain : keychains) {
        QList<security::Certificate> certificates;
        if (keychain.certificates(certificates) == security::errSecSuccess)
            pool += certificates;
    }
    QList<security::Certificate> chain{leaf};
    // The limit of 8 certificates, leaf included, ends the walk even when certificates name each
    // other as issuer in a circle.
    while (!chain.last().isSelfIssued() && chain.size() < 8) {
        const security::Certificate* issuer = nullptr;
        for (const security::Certificate& candidate : pool) {
            // The possible issuer is the first argument and the certificate it may have issued the
            // second. The check compares names and key identifiers; it does not verify the
            // signature.
            if (X509_check_issued(candidate.x509(), chain.last().x509()) == X509_V_OK) {
                issuer = &candidate;
                break;
            }
        }
        // A missing issuer is not an error: the chain found so far is returned, at the least the
        // leaf alone.
        if (!issuer)
            break;
        chain.append(*issuer);
    }
    return chain;
}

// Makes a PKCS #1 v1.5 signature over a digest that is already computed; nothing is hashed here.
// Because SHA-1 is set as the signature digest, the input must be 20 bytes long, or the second
// EVP_PKEY_sign call fails.
Expected<QByteArray> signDigest(EVP_PKEY* key, const QByteArray& digest)
{
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    size_t length = 0;
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0
        || EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) <= 0
        || EVP_PKEY_sign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(digest.constData()),
                         size_t(digest.size())) <= 0)
        return unexpected(QStringLiteral("the identity's key cannot sign"));
    // The first call, with a null buffer, only reported the largest size, 256 bytes for a 2048-bit
    // key. The second call signs and sets length to the bytes really written, which the truncation
    // then follows.
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                      reinterpret_cast<const unsigned char*>(digest.constData()), size_t(digest.size())) <= 0)
        return unexpected(QStringLiteral("the identity's key cannot sign"));
    signature.truncate(qsizetype(length));
    return signature;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    const QStringList arguments = application.arguments().mid(1);
    QString component;
    QString location;
    QString identityName;
    bool timestamp = false;
    QStringList outputs;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--component")) {
            // The option needs two values after it, and a second component is refused. With
            // "--component Demo.app /Applications out.pkg", i is 0, the values are taken from 1
            // and 2, and the loop goes on at 3.
            if (i + 2 >= arguments.size() || !component.isEmpty())
                return usage();
            component = arguments[++i];
            location = arguments[++i];
        } else if (argument == QLatin1String("--timestamp")) {
            // The last of the two timestamp forms wins. The setting is read only while signing is
            // set up, so without --sign it has no effect.
            timestamp = true;
        } else if (argument == QLatin1String("--timestamp=none")) {
            timestamp = false;
        } else if (argument == QLatin1String("--sign")) {
            if (i + 1 >= arguments.size())
                return usage();
            identityName = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            outputs << argument;
        }
    }
    if (component.isEmpty() || outputs.size() != 1)
        return usage();
    const QString output = QFileInfo(outputs.first()).absoluteFilePath();

    std::optional<XarSigning> signing;
    // Declared outside the block below because the sign callback keeps a raw pointer to this
    // identity's key, and buildProductArchive runs after that block has ended.
    security::Identity identity;
    if (!identityName.isEmpty()) {
        // Looked up before the bundle is read, so a wrong identity name ends the run before the
        // costly work starts.
        const auto found = tools::codesign::findSigningIdentity(identityName, tools::codesign::IdentityUse::Installer);
        if (!found) {
            say(wording::kNoInstallerIdentity, {output, identityName});
            return 1;
        }
        identity = *found;
        EVP_PKEY* key = identity.privateKey();
        // signDigest sets RSA padding, so other key types are turned away here with a clear
        // message.
        if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
            say(wording::kCannotWriteProduct, {output, QStringLiteral("The identity's key is not an RSA key.")});
            return 1;
        }
        XarSigning sign;
        // For RSA this is the modulus length in bytes, the same length signDigest returns, so the
        // size is known before anything is signed.
        sign.signatureSize = EVP_PKEY_get_size(key);
        const QList<security::Certificate> chain = chainOf(identity.certificate());
        // The signer's certificate stays first, followed by its issuers in order.
        for (const security::Certificate& certificate : chain)
            sign.certificates.append(certificate.der());
        sign.sign = [key](const QByteArray& digest) { return signDigest(key, digest); };
        // --timestamp records the signing time in the signed table of contents.
        if (timestamp)
            sign.timestamp = QDateTime::currentDateTimeUtc();
        signing = sign;
        say(wording::kSigningProduct, {identity.certificate().subjectSummary(), identity.certificate().keychainPath()});
        // Starts at 1 because entry 0 is the signer, already named in the line before.
        for (qsizetype i = 1; i < chain.size(); ++i)
            say(wording::kAddingCertificate, {chain[i].subjectSummary()});
    }

    const Expected<tools::productbuild::Component> read = tools::productbuild::readComponent(component, location);
    if (!read) {
        say(wording::kCannotWriteProduct, {output, read.error()});
        return 1;
    }
    say(wording::kAddingComponent, {read->bundlePath});
    const Expected<QByteArray> product = tools::productbuild::buildProductArchive(*read, signing);
    if (!product) {
        say(wording::kCannotWriteProduct, {output, product.error()});
        return 1;
    }

    // Built beside the output and renamed over it: never a half-written package.
    QTemporaryDir staging(QFileInfo(output).absolutePath() + QStringLiteral("/.productbuild-XXXXXX"));
    if (!staging.isValid()) {
        say(wording::kCannotWriteProduct, {output, staging.errorString()});
        return 1;
    }
    // The staging folder sits in the output's own folder, so both paths are normally on one file
    // system, which rename() requires.
    const QString temporary = staging.filePath(QFileInfo(output).fileName());
    QFile file(temporary);
    // A short write counts as failure, and flush() pushes out Qt's buffer, so an error such as a
    // full disk shows up before the old output is replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(*product) != product->size() || !file.flush()) {
        say(wording::kCannotWriteProduct, {output, file.errorString()});
        return 1;
    }
    file.close();
    // rename() replaces an existing output in one step, whereas QFile::rename refuses when the
    // target exists. On failure the package is still in the staging folder, which QTemporaryDir
    // removes at exit.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(output).constData()) != 0) {
        say(wording::kCannotWriteProduct, {output, kx::systemErrorText(errno)});
        return 1;
    }
    say(wording::kWroteProduct, {output});
    return 0;
}
