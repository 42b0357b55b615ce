// The certificate wrapper's values, kind, status and samples, compared with
// what the openssl command line prints for the kit's certificates.

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "shared/signing/SecCertificate.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace kxtest {
namespace {

using Security::SecCertificate;

// Checks the wrapper on three kinds of input: kit certificates read from PEM files, a
// default-constructed wrapper that holds no certificate, and samples made from names and numbers.
// load() builds a new wrapper on every call, so a flag written on one never shows up in another.
// The value test feeds the same PEM file to the wrapper and to openssl, whose printed text
// opensslValues() and serialText() bring into the wrapper's form. The status tests run under a
// ManualClock, because a status depends on the current time and is kept once it has been worked
// out.
std::shared_ptr<SecCertificate> load(const QString& name)
{
    auto certificate = kx::security::Certificate::fromFile(kitPem(name));
    EXPECT_TRUE(certificate) << name.toStdString();
    return std::make_shared<SecCertificate>(certificate ? *certificate : kx::security::Certificate());
}

// What openssl prints of one certificate: name attributes by short name
// ("subject.CN"), "serial" (hex), "sha1" (without colons), "notAfter" and
// the key identifiers (without colons).
QHash<QString, QString> opensslValues(const QString& pem)
{
    QHash<QString, QString> values;
    // The "multiline,sname" name options put each attribute on an indented line of its own under
    // its short name, such as "CN = value". The line tests below depend on that layout.
    const ProgramResult run = runProgram("openssl", {"x509", "-in", pem, "-noout", "-subject", "-issuer", "-serial",
                                                     "-fingerprint", "-sha1", "-enddate", "-nameopt", "multiline,sname",
                                                     "-ext", "subjectKeyIdentifier,authorityKeyIdentifier"});
    EXPECT_TRUE(run.ok()) << run;
    // These two carry the parser's state between lines: the name block that indented attributes
    // belong to, and the key identifier whose value is expected next. After "issuer=", a line "
    // O = Acme" is stored as "issuer.O".
    QString section;
    QString extension;
    for (const QString& line : run.outText().split('\n')) {
        if (line.startsWith("subject=") || line.startsWith("issuer=")) {
            section = line.section('=', 0, 0);
        } else if (line.startsWith("    ") && !section.isEmpty() && line.contains('=')) {
            // Only the first '=' separates, so a value that contains '=' is kept whole. If an
            // attribute occurs twice in a name, the last one stays.
            values.insert(section + '.' + line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
        } else if (line.startsWith("serial=")) {
            values.insert("serial", line.mid(7));
        } else if (line.startsWith("SHA1 Fingerprint=") || line.startsWith("sha1 Fingerprint=")) {
            // openssl releases differ in the case of this label, so both spellings are accepted.
            values.insert("sha1", line.section('=', 1).remove(':'));
        } else if (line.startsWith("notAfter=")) {
            values.insert("notAfter", line.mid(9));
        } else if (line.startsWith("X509v3 ")) {
            // The value lines after such a header are indented too. Ending the name section here
            // keeps one that contains '=' from being stored as an issuer attribute. Only two
            // extensions are requested, so a header that is not the subject key's must be the
            // authority's.
            section.clear();
            extension = line.contains("Subject Key") ? "ski" : "aki";
        } else if (!extension.isEmpty() && line.trimmed().size() > 0) {
            // "keyid:AB:CD" becomes "ABCD"; the prefix has to go before the colons, or it would no
            // longer match. Clearing the extension afterwards means only its first non-blank line
            // counts, so a further line of the authority key identifier cannot replace the key id.
            values.insert(extension, line.trimmed().remove("keyid:").remove(':'));
            extension.clear();
        }
    }
    return values;
}

// The serial's one text form from openssl's hexadecimal digits.
QString serialText(QString hex)
{
    // Whole bytes need an even number of digits: "4D2" is read as 04 D2.
    if (hex.size() % 2)
        hex.prepend('0');
    // The sign rule below looks at the first byte, hence the conversion. The eight bytes 8A 01 ...
    // 07 gain a 00 and become the nine bytes behind "008A01020304050607", while empty input stays
    // empty.
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // openssl prints the number; its DER content has a leading 00 before a high bit.
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.at(0)) >= 0x80)
        bytes.prepend('\0');
    return kx::security::Certificate::serialNumberText(bytes);
}

// A field openssl does not print is looked up as an empty string, so the wrapper has to answer
// with an empty string as well. QString equality does not tell null from empty, so neither does
// this test.
TEST(SecCertificateValues, AgreeWithOpenssl)
{
    const QStringList names = {"root-ca", "developer-id-ca", "wwdr-ca", "developer-id-application",
                               "developer-id-installer", "apple-distribution", "apple-development",
                               "mac-installer-distribution", "expired", "tsa", "serial-2", "serial-4", "serial-8",
                               "serial-9", "serial-20"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QHash<QString, QString> expected = opensslValues(kitPem(name));
        const auto certificate = load(name);
        EXPECT_EQ(certificate->issuedBy(), expected.value("issuer.CN"));
        EXPECT_EQ(certificate->issuedByOrganization(), expected.value("issuer.O"));
        EXPECT_EQ(certificate->subjectOrganization(), expected.value("subject.O"));
        EXPECT_EQ(certificate->subjectOrganizationalUnit(), expected.value("subject.OU"));
        EXPECT_EQ(certificate->subjectUserID(), expected.value("subject.UID"));
        EXPECT_EQ(certificate->subjectSummary(), expected.value("subject.CN"));
        EXPECT_EQ(certificate->serialNumber(), serialText(expected.value("serial")));
        // openssl prints the digest in capitals, whereas toHex() gives lower case.
        EXPECT_EQ(QString::fromLatin1(certificate->SHA1fingerPrint().toHex().toUpper()), expected.value("sha1"));
        EXPECT_EQ(certificate->subjectKeyIdentifier(), expected.value("ski"));
        // Compared only where openssl shows the extension, because the wrapper can answer with a
        // "not found" text where the lookup here would give an empty string.
        if (expected.contains("aki")) {
            EXPECT_EQ(certificate->authorityKeyIdentifier(), expected.value("aki"));
        }
        // openssl pads a one-digit day with a second space ("Jan  2"), which simplified() reduces
        // to the single space the format expects. The quoted GMT is matched as plain text and sets
        // no time zone.
        const QDateTime notAfter = QLocale::c().toDateTime(expected.value("notAfter").simplified(), "MMM d HH:mm:ss yyyy 'GMT'");
        ASSERT_TRUE(notAfter.isValid()) << expected.value("notAfter").toStdString();
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(certificate->expiryDate());
        // The parsed value counts as local time, so its date and time are taken over unchanged as
        // UTC. Comparing it directly would be wrong by the machine's offset from UTC.
        EXPECT_EQ(certificate->expiryDate()->msecsSinceEpoch(), QDateTime(notAfter.date(), notAfter.time(), Qt::UTC).toMSecsSinceEpoch());
        EXPECT_EQ(certificate->subjectOrganizationFull(),
                  expected.value("subject.O") + " (" + expected.value("subject.OU") + ")");
    }
}

// The text form depends on the length of the serial's content, which the file names give in bytes.
// Four and eight bytes are written in decimal, so 7A 0B 0C 0D reads "2047544333"; the two, nine
// and twenty byte serials stay in hexadecimal with their leading zeros.
TEST(SecCertificateValues, SerialNumbersTakeTheirOneTextForm)
{
    EXPECT_EQ(load("serial-2")->serialNumber(), "04D2");
    EXPECT_EQ(load("serial-4")->serialNumber(), QString::number(0x7A0B0C0Dull));
    EXPECT_EQ(load("serial-8")->serialNumber(), QString::number(0x0102030405060708ull));
    EXPECT_EQ(load("serial-9")->serialNumber(), "008A01020304050607");
    EXPECT_EQ(load("serial-20")->serialNumber(), "7F0102030405060708090A0B0C0D0E0F10111213");
}

// Separates a certificate that lacks a value from a wrapper that has no certificate at all, since
// several readers answer the two differently.
TEST(SecCertificateValues, ReadersOfMissingValues)
{
    const auto root = load("root-ca");
    EXPECT_EQ(root->subjectOrganizationalUnit(), "");
    EXPECT_EQ(root->subjectOrganizationFull(), "Kestrix Test ()");
    EXPECT_EQ(root->getKeychainPath(), "Unknown");
    EXPECT_EQ(root->getKeychainName(), "Unknown");
    // A failed lookup must leave the caller's string alone, whether the label or the constant's
    // name is unknown. The preset text would reveal a write.
    QString untouched = "kept";
    EXPECT_FALSE(root->getNSStringValue("kSecOIDX509V1SubjectName", "no such label", untouched));
    EXPECT_EQ(untouched, "kept");
    EXPECT_FALSE(root->getNSStringValue("kSecNoSuchConstant", "CN", untouched));
    EXPECT_TRUE(root->getValue("kSecOIDX509V1SubjectName"));
    // A null dictionary raises an exception here instead of counting as a missing value.
    EXPECT_THROW(root->extractValue(kx::Dictionary(nullptr), "x"), kx::NilObjectException);
    EXPECT_TRUE(root->allkeys().contains("2.5.29.19"));
    EXPECT_EQ(load("developer-id-application")->typeInfo(), 74);
    EXPECT_EQ(load("apple-distribution")->typeInfo(), 42);
    // Zero is also the answer of the wrapper without a certificate below, so it does not tell the
    // two apart.
    EXPECT_EQ(root->typeInfo(), 0);

    // Without a certificate the keychain readers say "FAKE", while a certificate loaded from a
    // file gets "Unknown".
    const auto empty = std::make_shared<SecCertificate>();
    EXPECT_EQ(empty->getKeychainPath(), "FAKE");
    EXPECT_EQ(empty->getKeychainName(), "FAKE");
    EXPECT_TRUE(empty->getValue("kSecOIDX509V1SubjectName").isNull());
    EXPECT_TRUE(empty->SHA1fingerPrint().isEmpty());
    EXPECT_FALSE(empty->hasPublicKey());
    EXPECT_EQ(empty->typeInfo(), 0);
    EXPECT_EQ(empty->allkeys(), "");
    EXPECT_EQ(empty->longDescription(), "");
    EXPECT_EQ(empty->serialNumber(), "");
    EXPECT_FALSE(empty->expiryDate());
    EXPECT_EQ(empty->getNSObject("kSecOIDX509V1SubjectName"), nullptr);
    // This reader returns a message, not an empty string, so testing its result for emptiness does
    // not detect a missing identifier.
    EXPECT_EQ(empty->authorityKeyIdentifier(), "kSecOIDAuthorityKeyIdentifier not found");
}

// The expected codes are 0 for the authorities, 1 for the installer and timestamping leaves, 2 for
// the application and distribution leaves, and 3 for the development leaf.
TEST(SecCertificateKind, KindsAndCodeSigningStatus)
{
    struct Case {
        const char* name;
        SecCertificate::certificateKind kind;
        int codesign;
    };
    const QList<Case> cases = {
        {"root-ca", SecCertificate::root, 0},
        {"developer-id-ca", SecCertificate::intermediate, 0},
        {"wwdr-ca", SecCertificate::intermediate, 0},
        {"developer-id-application", SecCertificate::leaf, 2},
        {"apple-distribution", SecCertificate::leaf, 2},
        {"apple-development", SecCertificate::leaf, 3},
        {"developer-id-installer", SecCertificate::leaf, 1},
        {"mac-installer-distribution", SecCertificate::leaf, 1},
        {"tsa", SecCertificate::leaf, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto certificate = load(c.name);
        EXPECT_EQ(certificate->kind(), c.kind);
        EXPECT_EQ(certificate->codesignStatus(), c.codesign);
    }
    EXPECT_EQ(std::make_shared<SecCertificate>()->kind(), SecCertificate::noBasicConstraints);
    EXPECT_EQ(std::make_shared<SecCertificate>()->codesignStatus(), 0);
    EXPECT_TRUE(load("apple-distribution")->isAppStore());
    EXPECT_FALSE(load("developer-id-application")->isAppStore());
    // The short name ends before the colon of the common name. The root's name has no colon and is
    // returned whole.
    EXPECT_EQ(load("developer-id-application")->shortName(), "Developer ID Application");
    EXPECT_EQ(load("root-ca")->shortName(), "Kestrix Test Root CA");
}

// Places wrappers at chosen moments around the validity limits. The clock lives in the caller's
// optional, so it is still in force when the test reads the wrapper again after at() has returned.
class SecCertificateStatusTest : public SandboxTest {
protected:
    // The status of a fresh wrapper at `offset` seconds from the moment given.
    static std::shared_ptr<SecCertificate> at(const char* name, const kx::DateTime& moment, qint64 offset,
                                              std::optional<kx::ManualClock>& clock)
    {
        clock.reset();
        // The clock counts milliseconds and the offset is in seconds, so an offset of -1 moves it
        // back by 1000.
        clock.emplace(moment.msecsSinceEpoch() + offset * 1000);
        auto certificate = load(name);
        // Works the status out now, so that flags a test writes afterwards change an existing
        // result.
        certificate->status();
        return certificate;
    }
};

// Bit 1 marks a status that has been worked out, 2 an unusable certificate, 4 one not yet valid, 8
// an expired one and 256 one that expires soon. With exactly fourteen days left the result is
// still 1; one second later it is 257. The instant of expiry still counts as valid, and the second
// after it gives 1 + 2 + 8 = 11.
TEST_F(SecCertificateStatusTest, ValidityBitsAgainstTheClock)
{
    const kx::DateTime end = *load("developer-id-application")->expiryDate();
    const kx::DateTime start = *load("developer-id-application")->startDate();
    std::optional<kx::ManualClock> clock;
    struct Case {
        const char* what;
        // Held by reference, so the start and end dates must outlive the list of cases.
        const kx::DateTime& moment;
        qint64 offset;
        qint64 bits;
        const char* message;
    };
    const qint64 fourteenDays = 14 * 86400;
    const QList<Case> cases = {
        {"fourteen days ahead", end, -fourteenDays, 1, "Good"},
        {"a second inside fourteen days", end, -fourteenDays + 1, 1 | 256, "Expiring Soon"},
        {"expiry exactly now", end, 0, 1 | 256, "Expiring Soon"},
        {"a second after expiry", end, 1, 1 | 2 | 8, "Expired"},
        {"a second before the start", start, -1, 1 | 2 | 4, "Not yet valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto certificate = at("developer-id-application", c.moment, c.offset, clock);
        EXPECT_EQ(certificate->status(), c.bits);
        EXPECT_EQ(certificate->statusMessage(), c.message);
        EXPECT_EQ(certificate->usable(), !(c.bits & 2));
    }
    const auto early = at("developer-id-application", start, -1, clock);
    // Only the fixed start of the message is compared, because more text follows it.
    EXPECT_TRUE(early->lastError.startsWith("Not yet valid: ")) << early->lastError.toStdString();
    const auto late = at("developer-id-application", end, 1, clock);
    EXPECT_EQ(late->lastError, "Certificate has expired");
    // No certificate at all gives 1 + 2 + 64 = 67.
    EXPECT_EQ(std::make_shared<SecCertificate>()->status(), 1 | 2 | 64);
}

// Writes flags over a worked-out status and checks which of their effects remain once the flag is
// taken back.
TEST_F(SecCertificateStatusTest, WrittenFlags)
{
    std::optional<kx::ManualClock> clock;
    const kx::DateTime end = *load("developer-id-application")->expiryDate();
    auto fresh = load("developer-id-application");
    EXPECT_TRUE(fresh->hasPrivateKey());   // without working the status out
    // Thirty days is well outside the fourteen-day limit, so the missing key is the only thing
    // wrong here.
    const auto valid = at("developer-id-application", end, -30 * 86400, clock);
    valid->setHasPrivateKey(false);
    EXPECT_FALSE(valid->usable());
    EXPECT_EQ(valid->statusMessage(), "MIssing Key");
    // Giving the key back ends the missing-key message, but the wrapper stays marked unusable,
    // which is what the message then reports.
    valid->setHasPrivateKey(true);
    EXPECT_TRUE(valid->hasPrivateKey());
    EXPECT_EQ(valid->statusMessage(), "Unusable");

    // One day before expiry the status is 257 and still usable. The duplicate mark goes in front
    // of the expiry text, and usable() stays false after the mark is removed.
    const auto expiring = at("developer-id-application", end, -86400, clock);
    expiring->setIsDuplicate(true);
    EXPECT_EQ(expiring->statusMessage(), "Duplicate, Expiring Soon");
    expiring->setIsDuplicate(false);
    EXPECT_FALSE(expiring->isDuplicate());
    EXPECT_FALSE(expiring->usable());

    expiring->setStatus(0);   // without bit 1 the next read works it out again
    EXPECT_EQ(expiring->status(), 1 | 256);
}

// Samples take their values from the name and the number of days until expiry, with no certificate
// behind them. Both makers read the issuer and the code signing status off the start of the name.
TEST(SecCertificateSamples, MadeFromTheirParts)
{
    // The long name is split at the colon and the brackets into kind, organization and unit.
    const auto missing = SecCertificate::fakeWithLongName("Apple Development: Jane Roe (Q1W2E3R4T5)", true, 30);
    EXPECT_EQ(missing->issuedBy(), "Apple Worldwide Developer Relations Certification Authority");
    EXPECT_EQ(missing->subjectOrganization(), "Jane Roe");
    EXPECT_EQ(missing->subjectOrganizationalUnit(), "Q1W2E3R4T5");
    EXPECT_EQ(missing->codesignStatus(), 2);
    // 1539 is 1024 + 512 + 2 + 1. The sample below, made with false as its second argument, has
    // 1024 but not 512.
    EXPECT_EQ(missing->status(), 1539);
    EXPECT_EQ(missing->statusMessage(), "Missing");
    EXPECT_EQ(missing->onKeychain, "FAKE!");
    EXPECT_FALSE(missing->serialNumber().isEmpty());
    EXPECT_EQ(missing->getKeychainPath(), "FAKE");

    const auto expired = SecCertificate::fakeWithLongName("Developer ID Installer: Acme (X1)", false, -1);
    EXPECT_EQ(expired->status(), 1025 | 8 | 2);
    EXPECT_EQ(expired->codesignStatus(), 1);

    // Given only a kind, the maker composes the full name from kind, organization and unit. Five
    // days left is inside the fourteen-day limit, hence 1 + 256.
    const auto parts = SecCertificate::fakeIt("Apple Development", "Acme", "T1", 5, {}, {}, SecCertificate::leaf, "P1");
    EXPECT_EQ(parts->subjectSummary(), "Apple Development: Acme (T1)");
    EXPECT_EQ(parts->codesignStatus(), 3);
    EXPECT_EQ(parts->status(), 1 | 256);
    EXPECT_EQ(parts->issuedByOrganization(), "Apple Inc.");
    // Here the first argument is already a full name. Three days past expiry gives 1 + 8 = 9,
    // without the unusable bit that the expired long-name sample carries.
    const auto old = SecCertificate::fakeIt("Developer ID Application: Acme (T1)", "Acme", "T1", -3, {}, {},
                                            SecCertificate::leaf, {});
    EXPECT_EQ(old->status(), 1 | 8);
    EXPECT_EQ(old->issuedBy(), "Developer ID Certification Authority");
    EXPECT_EQ(old->codesignStatus(), 2);
}

} // namespace
} // namespace kxtest
