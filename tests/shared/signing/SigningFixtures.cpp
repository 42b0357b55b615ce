/*
 * Creates emulated keychains and fills them with kit certificates or with leaves that the openssl
 * program issues during the test. A leaf takes two steps: makeLeaf writes certificate and key side
 * by side under one base name, and importLeaf derives the key's path from the certificate's.
 * setSearchList then decides which keychains the lookups walk, and in what order. A failed ASSERT
 * in the void helpers ends only that helper, and the calling test runs on; makeLeaf throws
 * instead.
 */
#include "tests/shared/signing/SigningFixtures.h"

#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"
#include "shared/bridge/Foundation.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace kxtest {

using namespace kx::security;

namespace {

// The program's start-up fills Foundation's class objects, which the
// certificate readers' value conversion needs.
class FoundationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Foundation::init(); }
};

// Initialising this variable registers the environment before main runs, and googletest then calls
// its SetUp ahead of the tests. Googletest owns the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const foundationEnvironment =
    ::testing::AddGlobalTestEnvironment(new FoundationEnvironment);

} // namespace

// A certificate and its key share one kit name, which lets importKit and LeafSpec's issuer get by
// with a single name for both files.
QString kitPem(const QString& name) { return fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")); }
QString kitKey(const QString& name) { return fixture(QStringLiteral("certs/") + name + QStringLiteral(".key")); }

Keychain makeKeychain(const QString& fileName)
{
    Keychain keychain;
    const QString path = KeychainSearchList::keychainsFolder() + QLatin1Char('/') + fileName;
    // ASSERT needs a void function, so a failure is only recorded here and the keychain is
    // returned all the same.
    EXPECT_EQ(Keychain::create(path, keychain), errSecSuccess) << path.toStdString();
    return keychain;
}

void makeSystemRoots(const QStringList& kitNames)
{
    Keychain roots;
    ASSERT_EQ(Keychain::create(KeychainSearchList::systemRootsPath(), roots), errSecSuccess);
    for (const QString& name : kitNames)
        ASSERT_EQ(roots.importFile(kitPem(name)), errSecSuccess);
}

// With `withKeys`, each name must have a key file in the kit as well; the first import that fails
// ends the loop.
void importKit(const Keychain& keychain, const QStringList& names, bool withKeys)
{
    for (const QString& name : names) {
        ASSERT_EQ(keychain.importFile(kitPem(name)), errSecSuccess) << name.toStdString();
        if (withKeys) {
            ASSERT_EQ(keychain.importFile(kitKey(name)), errSecSuccess) << name.toStdString();
        }
    }
}

// The order of `keychains` becomes the search order, and an empty list leaves nothing to search.
void setSearchList(const QList<Keychain>& keychains)
{
    QStringList paths;
    for (const Keychain& keychain : keychains)
        paths.append(keychain.path());
    ASSERT_EQ(KeychainSearchList::set(paths), errSecSuccess);
}

namespace {

void run(const QStringList& arguments)
{
    const ProgramResult result = runProgram(QStringLiteral("openssl"), arguments);
    if (!result.ok()) {
        std::ostringstream text;
        text << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << ": " << result;
        throw std::runtime_error(text.str());
    }
}

} // namespace

QString makeLeaf(const QString& folder, const QString& name, const LeafSpec& spec)
{
    QDir().mkpath(folder);
    const QString base = folder + QLatin1Char('/') + name;
    // For the default spec the subject becomes "/C=US/O=Sample Dev Ltd/OU=A1B2C3D4E5/CN=Developer
    // ID Application: Sample Dev Ltd (A1B2C3D4E5)/UID=A1B2C3D4E5". A slash separates the fields
    // for openssl, so the values must not contain a bare one.
    QString subject = QStringLiteral("/C=US/O=%1").arg(spec.organisation);
    if (!spec.team.isEmpty())
        subject += QStringLiteral("/OU=%1").arg(spec.team);
    subject += QStringLiteral("/CN=%1: %2 (%3)/UID=%4")
                   .arg(spec.kind, spec.organisation, spec.team, spec.userID.isEmpty() ? spec.team : spec.userID);
    QFile extensions(base + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the extensions file");
    // The section name must match the one given to -extensions below. The optional line for code
    // signing is appended last and so falls into the same section.
    extensions.write("[leaf]\nbasicConstraints = critical, CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                     "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n");
    if (spec.codeSigning)
        extensions.write("extendedKeyUsage = critical, codeSigning\n");
    // Closing flushes the buffered text to disk; openssl, a separate process, could otherwise read
    // an incomplete file.
    extensions.close();

    // EC keys: quick to make.
    run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), base + QStringLiteral(".key"), QStringLiteral("-subj"), subject,
         QStringLiteral("-utf8"), QStringLiteral("-out"), base + QStringLiteral(".csr")});
    // Shifting by two clears the top bits, so the largest value is 0x3fffffffffffffff and the
    // serial stays positive in its 8 bytes. Being random, it keeps leaves of one issuer apart.
    const QString serial = QStringLiteral("0x%1").arg(QRandomGenerator::global()->generate64() >> 2, 16, 16, QLatin1Char('0'));
    run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), base + QStringLiteral(".csr"),
         QStringLiteral("-CA"), kitPem(spec.issuer), QStringLiteral("-CAkey"), kitKey(spec.issuer),
         QStringLiteral("-set_serial"), serial, QStringLiteral("-days"), QString::number(spec.days),
         QStringLiteral("-extfile"), base + QStringLiteral(".ext"), QStringLiteral("-extensions"), QStringLiteral("leaf"),
         QStringLiteral("-out"), base + QStringLiteral(".pem")});
    return base + QStringLiteral(".pem");
}

void importLeaf(const Keychain& keychain, const QString& pemPath, bool withKey)
{
    ASSERT_EQ(keychain.importFile(pemPath), errSecSuccess) << pemPath.toStdString();
    if (withKey) {
        QString key = pemPath;
        // Every ".pem" in the path is replaced, so it may appear only as the file's ending.
        key.replace(QStringLiteral(".pem"), QStringLiteral(".key"));
        ASSERT_EQ(keychain.importFile(key), errSecSuccess) << key.toStdString();
    }
}

const QList<LaterCase>& laterCases()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // `passedOver` is false only for the copy, which is the identity's own certificate.
    static const QList<LaterCase> cases = {
        {"a later certificate without its private key", LaterCertificate::withoutKey, true,
         "Missing \"Private Key\", required for signing."},
        {"a later certificate the user distrusts", LaterCertificate::distrusted, true, "Certificate Is Not Trusted"},
        {"the identity's certificate again, alone, in a later keychain", LaterCertificate::copyInLaterKeychain, false,
         "Missing \"Private Key\", required for signing."},
    };
    return cases;
}

QString addLaterCertificate(LaterCertificate later, const Keychain& login, const QString& folder)
{
    // This case replaces the search list itself, with login first. The other two leave it as the
    // caller set it.
    if (later == LaterCertificate::copyInLaterKeychain) {
        const Keychain second = makeKeychain(QStringLiteral("later.keychain-db"));
        importKit(second, {QStringLiteral("developer-id-application")}, false);
        setSearchList({login, second});
        return kitPem(QStringLiteral("developer-id-application"));
    }
    // The defaults give the leaf the same subject as the kit's identity, so only its lifetime sets
    // it apart: 700 days against 365.
    LeafSpec spec;
    spec.days = 700;   // the kit's identity ends after 365
    const QString path = makeLeaf(folder, QStringLiteral("later"), spec);
    // The distrusted leaf gets its key, so that the denied trust is the only thing that stops it
    // from signing.
    importLeaf(login, path, later == LaterCertificate::distrusted);
    if (later == LaterCertificate::distrusted) {
        const auto certificate = Certificate::fromFile(path);
        EXPECT_TRUE(certificate);
        // EXPECT does not stop the function, so this check keeps an unreadable certificate from
        // being dereferenced.
        if (certificate) {
            EXPECT_EQ(TrustSettings::set(*certificate, TrustSettings::Setting::Deny), errSecSuccess);
        }
    }
    return path;
}

} // namespace kxtest
