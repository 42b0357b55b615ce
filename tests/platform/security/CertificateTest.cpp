// Every value of every certificate of the fixture kit, checked against what the
// openssl command line prints for the same file.

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/Certificate.h"
#include "platform/security/SecurityConstants.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <openssl/objects.h>

namespace kxtest {
namespace {

using namespace kx;
using namespace kx::security;

// What openssl says about one certificate, normalised to our forms.
struct Reference {
    QStringList subject, issuer;       // "C=US" ... in certificate order
    QByteArray serial;                 // DER content bytes
    QDateTime notBefore, notAfter;
    QString subjectKeyID, authorityKeyID;  // hex, no colons
    // Stays unset when openssl prints no Basic Constraints heading, which is not the same as
    // false: the test checks that the extension is there before it compares the answer.
    std::optional<bool> isCA;
    // Empty both without the extension and with an extension that gives no pathlen.
    QString pathLength;
    QStringList extendedKeyUsage;      // purpose names as openssl prints them
    QString sha1;                      // hex, no colons
    QStringList markerOIDs;            // 1.2.840.113635.100.6.… present
};

// Turns openssl's one-line name into parts, so "C = US, O = Example" gives "C=US" and "O=Example".
// Names printed without blanks round the equals sign come out the same. The comma and blank are
// taken as the separator wherever they stand, so a value that holds them would come out as two
// parts.
QStringList splitName(QString text)
{
    QStringList parts;
    for (const QString& part : text.split(QStringLiteral(", ")))
        parts.append(QString(part).replace(QStringLiteral(" = "), QStringLiteral("=")));
    return parts;
}

// Folding the blanks makes one-digit days, which openssl pads, fit the single "d" of the pattern,
// and chopping four characters drops " GMT", which the pattern doesn't cover.
QDateTime opensslDate(const QString& text)
{
    // "Jan  1 00:00:00 2020 GMT"
    QDateTime moment = QDateTime::fromString(text.simplified().chopped(4), QStringLiteral("MMM d HH:mm:ss yyyy"));
    // The text was parsed as local time. This relabels the same clock reading as UTC without
    // converting it; otherwise the comparisons would be off by the zone of the machine running the
    // test.
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

// Upper case without colons is also the form text() gives to data, so "ab:cd" and the bytes AB CD
// both become "ABCD" and can be compared as text.
QString noColons(QString text) { return text.remove(u':').trimmed().toUpper(); }

// Scans the output once, picking lines by how they begin after trimming. A failed openssl run is
// recorded but doesn't stop the scan, so the fields it would have filled stay empty.
Reference reference(const QString& file)
{
    const ProgramResult run = runProgram("openssl", {"x509", "-in", file, "-noout", "-text", "-serial", "-fingerprint", "-sha1"});
    EXPECT_TRUE(run.ok()) << run;
    Reference r;
    const QStringList lines = run.outText().split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // openssl prints an extension's heading on one line and its value on the next, so the
        // extension branches read this one. It is empty on the last line, which keeps the index in
        // range.
        const QString next = i + 1 < lines.size() ? lines[i + 1].trimmed() : QString();
        // The colon and blank belong to the match: they keep "Subject Public Key Info:" from being
        // taken for the name. The number given to mid() in these branches is the length of the
        // matched prefix and has to change with it.
        if (line.startsWith(u"Subject: "))
            r.subject = splitName(line.mid(9));
        else if (line.startsWith(u"Issuer: "))
            r.issuer = splitName(line.mid(8));
        else if (line.startsWith(u"Not Before: "))
            r.notBefore = opensslDate(line.mid(12));
        else if (line.startsWith(u"Not After : "))
            r.notAfter = opensslDate(line.mid(12));
        else if (line.startsWith(u"X509v3 Subject Key Identifier"))
            r.subjectKeyID = noColons(next);
        else if (line.startsWith(u"X509v3 Authority Key Identifier"))
            r.authorityKeyID = noColons(QString(next).remove(QStringLiteral("keyid:")));
        else if (line.startsWith(u"X509v3 Basic Constraints")) {
            // Assigned in this branch alone, so a set value also tells that the extension is
            // present.
            r.isCA = next.startsWith(u"CA:TRUE");
            const auto match = QRegularExpression(QStringLiteral("pathlen:(\\d+)")).match(next);
            r.pathLength = match.hasMatch() ? match.captured(1) : QString();
        } else if (line.startsWith(u"X509v3 Extended Key Usage"))
            r.extendedKeyUsage = next.split(QStringLiteral(", "));
        else if (line.startsWith(u"1.2.840.113635.100.6."))
            r.markerOIDs.append(line.section(u':', 0, 0));
        else if (line.startsWith(u"serial=")) {
            // openssl prints the magnitude; DER adds a 00 before a high bit.
            QByteArray hex = line.mid(7).toLatin1();
            // Makes the digits pair up into whole bytes: "4D2" is read as 04 D2.
            if (hex.size() % 2)
                hex.prepend('0');
            r.serial = QByteArray::fromHex(hex);
            // DER integers are signed, so a first byte of 80 or more would read as negative. A
            // serial printed as 8A01020304050607 therefore becomes the nine bytes 00 8A 01 02 03
            // 04 05 06 07, as the certificate stores it.
            if (!r.serial.isEmpty() && (static_cast<unsigned char>(r.serial.at(0)) & 0x80))
                r.serial.prepend('\0');
        } else if (line.startsWith(u"SHA1 Fingerprint=", Qt::CaseInsensitive))
            r.sha1 = noColons(line.mid(17));
    }
    return r;
}

// Looks an entry up by the name of its constant, which keyID() turns into the real key. The test
// takes null to mean that the certificate lacks the extension. The pointer is borrowed, so the
// dictionary has to outlive its use.
ns::Dictionary* entryOf(const ns::Dictionary& values, const QString& constant)
{
    return ns::objectCast<ns::Dictionary>(values.borrowObjectForKey(keyID(constant)));
}

// For keys that are dotted OIDs already, such as the markers, which have to bypass keyID().
ns::Dictionary* entryAt(const ns::Dictionary& values, const QString& oid)
{
    return ns::objectCast<ns::Dictionary>(values.borrowObjectForKey(oid));
}

// Gives the dictionaries in an entry's "value" array, in order. A null entry, or a value that
// isn't an array, gives an empty list, so callers needn't check for a missing extension. An
// element of another type stays in the list as null. The pointers are bare, and the entry must
// outlive them.
QList<ns::Dictionary*> itemsOf(const ns::Dictionary* entry)
{
    QList<ns::Dictionary*> items;
    auto* list = entry ? ns::objectCast<ns::Array>(entry->borrowObjectForKey("value")) : nullptr;
    for (std::uint64_t i = 0; list && i < list->count(); ++i)
        items.append(ns::objectCast<ns::Dictionary>(list->objectAtIndex(i).get()));
    return items;
}

// Brings strings and data to one comparable form: strings as they are, data as upper-case hex.
// Objects of other types give empty text.
QString text(const ns::Object* object)
{
    if (auto* string = ns::objectCast<const ns::String>(object))
        return string->value();
    if (auto* data = ns::objectCast<const ns::Data>(object))
        return QString::fromLatin1(data->bytes().toHex().toUpper());
    return {};
}

// Returns the value of the first item with this label, or empty text when there is none. That
// equals the default of the Reference fields, so a key identifier missing on both sides compares
// as equal.
QString itemValue(const ns::Dictionary* entry, const QString& label)
{
    for (const ns::Dictionary* item : itemsOf(entry))
        if (item && text(item->borrowObjectForKey("label")) == label)
            return text(item->borrowObjectForKey("value"));
    return {};
}

QStringList nameOf(const ns::Dictionary* entry)
{
    static const QHash<QString, QString> shortNames = {
        {"2.5.4.6", "C"}, {"2.5.4.10", "O"}, {"2.5.4.11", "OU"}, {"2.5.4.3", "CN"}, {"0.9.2342.19200300.100.1.1", "UID"}};
    QStringList parts;
    for (const ns::Dictionary* item : itemsOf(entry)) {
        const QString label = text(item->borrowObjectForKey("label"));
        parts.append(shortNames.value(label, label) + u'=' + text(item->borrowObjectForKey("value")));
    }
    return parts;
}

// The stored number counts seconds from the start of 2001 in UTC, which is 978307200 in Unix time.
// 599529600 thus gives 1577836800, the start of 2020. Without a number the result is an invalid
// date, which doesn't equal a parsed one.
QDateTime dateOf(const ns::Dictionary* entry)
{
    auto* number = entry ? ns::objectCast<ns::Number>(entry->borrowObjectForKey("value")) : nullptr;
    if (!number)
        return {};
    return QDateTime::fromSecsSinceEpoch(qint64(number->doubleValue()) + 978307200, Qt::UTC);
}

// openssl prints a purpose it has no name for as its dotted OID; the values
// hold the OID's content bytes.
QString oidContentHex(const QString& dotted)
{
    // The 1 makes OpenSSL accept dotted numbers and refuse names. A purpose such as "Code Signing"
    // therefore yields null here and is handed back unchanged below.
    ASN1_OBJECT* object = OBJ_txt2obj(dotted.toLatin1().constData(), 1);
    if (!object)
        return dotted;
    // The data pointer belongs to the object, so the bytes are copied before it is freed. For
    // 1.3.6.1.5.5.7.3.3 they begin with 2B, because the first two numbers share one byte: 1 * 40 +
    // 3 = 43.
    const QByteArray bytes(reinterpret_cast<const char*>(OBJ_get0_data(object)), int(OBJ_length(object)));
    ASN1_OBJECT_free(object);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Takes whatever .pem files lie directly in the folder, so a certificate added to the kit is
// tested without a change here, and has to meet the assumptions of the test below.
QStringList kitCertificates()
{
    const QDir folder(fixture("certs"));
    QStringList files;
    for (const QString& name : folder.entryList({"*.pem"}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

TEST(Certificate, EveryValueAgreesWithOpenssl)
{
    const QStringList files = kitCertificates();
    // Without a lower bound, an empty or misplaced folder would let the loop run zero times and
    // the test pass.
    ASSERT_GE(files.size(), 16);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Reference expected = reference(file);
        const auto certificate = Certificate::fromFile(file);
        ASSERT_TRUE(certificate) << certificate.error().toStdString();
        const auto values = certificate->copyValues();
        ASSERT_TRUE(values);

        EXPECT_EQ(nameOf(entryOf(*values, "kSecOIDX509V1SubjectName")), expected.subject);
        EXPECT_EQ(nameOf(entryOf(*values, "kSecOIDX509V1IssuerName")), expected.issuer);
        EXPECT_EQ(certificate->serialNumberData().toHex(), expected.serial.toHex());
        EXPECT_EQ(dateOf(entryOf(*values, "kSecOIDX509V1ValidityNotBefore")), expected.notBefore);
        EXPECT_EQ(dateOf(entryOf(*values, "kSecOIDX509V1ValidityNotAfter")), expected.notAfter);
        // The accessor is checked separately from the dictionary entry, as the two could disagree.
        EXPECT_EQ(certificate->notAfter(), expected.notAfter);
        EXPECT_EQ(itemValue(entryOf(*values, "kSecOIDSubjectKeyIdentifier"), "Key Identifier"), expected.subjectKeyID);
        EXPECT_EQ(itemValue(entryOf(*values, "kSecOIDAuthorityKeyIdentifier"), "Key Identifier"), expected.authorityKeyID);
        const ns::Dictionary* constraints = entryOf(*values, "kSecOIDBasicConstraints");
        // Presence has to agree in both directions. It is an assertion because the block below
        // dereferences isCA on the strength of it.
        ASSERT_EQ(constraints != nullptr, expected.isCA.has_value());
        if (constraints) {
            EXPECT_EQ(itemValue(constraints, "Certificate Authority"), *expected.isCA ? "Yes" : "No");
            EXPECT_EQ(itemValue(constraints, "Path Length Constraint"), expected.pathLength);
        }
        // Maps the purposes openssl prints by name to the content bytes of their OIDs; the others
        // go through oidContentHex().
        static const QHash<QString, QString> purposes = {{"Code Signing", "2B06010505070303"},
                                                         {"Time Stamping", "2B06010505070308"}};
        QStringList usages;
        if (const ns::Dictionary* usage = entryOf(*values, "kSecOIDExtendedKeyUsage")) {
            // The elements of this array are the values themselves, not labelled dictionaries, so
            // itemsOf() would give nothing but nulls for them.
            auto* list = ns::objectCast<ns::Array>(usage->borrowObjectForKey("value"));
            ASSERT_TRUE(list);
            for (std::uint64_t i = 0; i < list->count(); ++i)
                usages.append(text(list->objectAtIndex(i).get()));
        }
        QStringList expectedUsages;
        // The fallback is computed for known names too, but then its result is dropped.
        for (const QString& name : expected.extendedKeyUsage)
            expectedUsages.append(purposes.value(name, oidContentHex(name)));
        EXPECT_EQ(usages, expectedUsages);
        EXPECT_EQ(QString::fromLatin1(certificate->sha1().toHex().toUpper()), expected.sha1);
        // Checked one way: each marker openssl printed must have an entry, while entries openssl
        // didn't print go unnoticed.
        for (const QString& marker : expected.markerOIDs)
            EXPECT_TRUE(entryAt(*values, marker)) << marker.toStdString();
        // The summary is the common name for every certificate of the kit.
        const QString commonName = expected.subject.last().startsWith(u"UID=") ? expected.subject.at(expected.subject.size() - 2)
                                                                               : expected.subject.last();
        // A subject that ends in a UID has its common name just before it, so the order of the
        // name's parts matters here.
        EXPECT_EQ(QStringLiteral("CN=") + certificate->subjectSummary(), commonName);
    }
}

// The form depends on the number of content bytes, with a leading 00 counted. That is why
// serial-9, an eight-byte number behind its 00, is given in hex.
TEST(Certificate, SerialTextIsDecimalForFourOrEightBytesOnly)
{
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"serial-2", "04D2"},
        {"serial-4", "2047544333"},                                  // 0x7A0B0C0D
        {"serial-8", "72623859790382856"},                           // 0x0102030405060708
        {"serial-9", "008A01020304050607"},                          // keeps the leading 00
        {"serial-20", "7F0102030405060708090A0B0C0D0E0F10111213"},
    };
    for (const Case& c : cases) {
        const auto certificate = Certificate::fromFile(fixture(QStringLiteral("certs/%1.pem").arg(c.file)));
        ASSERT_TRUE(certificate);
        EXPECT_EQ(certificate->serialNumberText(), c.text) << c.file;
    }
    // The same number, 1234, in eight, four and two bytes: the length picks the form, not the
    // value.
    EXPECT_EQ(Certificate::serialNumberText(QByteArray::fromHex("00000000000004D2")), "1234");
    EXPECT_EQ(Certificate::serialNumberText(QByteArray::fromHex("000004D2")), "1234");
    EXPECT_EQ(Certificate::serialNumberText(QByteArray::fromHex("04D2")), "04D2");
}

// The purposes a certificate's extended key usage lists, matched as whole
// OIDs: the notary's own purpose, code signing, none without the extension,
// and a purpose whose dotted text is longer than any fixed buffer would hold.
TEST(Certificate, ExtendedKeyUsageListsWholePurposes)
{
    const char* notary = "2.25.2628974924804105913";
    const char* codeSigning = "1.3.6.1.5.5.7.3.3";
    QString longPurpose = QStringLiteral("1.3.6.1.4.1");
    // Starts at 11 characters and grows by 10 a turn, so it ends at 201. The first 127 characters,
    // used below, stop inside a number, at ".12345", and so form a shorter OID that is a mere
    // prefix of the listed one.
    while (longPurpose.size() < 200)
        longPurpose += QStringLiteral(".123456789");
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString made = work.filePath(QStringLiteral("long.pem"));
    // The kit isn't relied on for so long a purpose, so a certificate is made here. With -nodes
    // and -subj openssl has nothing to prompt for. The notary purpose is listed second, so finding
    // it means looking past the long one.
    const ProgramResult result = runProgram(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), work.filePath(QStringLiteral("long.key")), QStringLiteral("-out"), made,
         QStringLiteral("-subj"), QStringLiteral("/CN=Long Purpose"), QStringLiteral("-days"), QStringLiteral("1"),
         QStringLiteral("-addext"), QStringLiteral("extendedKeyUsage=%1,%2").arg(longPurpose, QString::fromLatin1(notary))});
    ASSERT_TRUE(result.ok()) << result.errText().toStdString();

    struct Case {
        QString file;
        // Holds its own bytes, so the text made from the shortened purpose lives as long as the
        // case and ends in a zero for constData().
        QByteArray purpose;
        bool listed;
    };
    const Case cases[] = {
        {fixture("certs/notary.pem"), notary, true},
        {fixture("certs/notary.pem"), codeSigning, false},
        {fixture("certs/developer-id-application.pem"), codeSigning, true},
        {fixture("certs/developer-id-application.pem"), notary, false},
        {fixture("certs/root-ca.pem"), notary, false},
        {made, notary, true},
        {made, longPurpose.toLatin1(), true},
        {made, longPurpose.left(127).toLatin1(), false},
        {made, "not an oid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QFileInfo(c.file).fileName(), QString::fromLatin1(c.purpose)).toStdString());
        const auto certificate = Certificate::fromFile(c.file);
        ASSERT_TRUE(certificate);
        EXPECT_EQ(certificate->hasExtendedKeyUsage(c.purpose.constData()), c.listed);
    }
    // A certificate that holds nothing lists no purpose, and asking it must not crash.
    EXPECT_FALSE(Certificate().hasExtendedKeyUsage(notary));
}

TEST(Certificate, DerAndPemReadAlikeAndBrokenDataIsRefused)
{
    const auto fromPem = Certificate::fromFile(fixture("certs/wwdr-ca.pem"));
    ASSERT_TRUE(fromPem);
    const auto fromDer = Certificate::fromData(fromPem->der());
    ASSERT_TRUE(fromDer);
    EXPECT_TRUE(fromDer->isEqual(*fromPem));
    EXPECT_EQ(fromDer->subjectSummary(), "Apple Worldwide Developer Relations Certification Authority");
    // The outer header still announces the full length, so the data ends too early.
    EXPECT_FALSE(Certificate::fromData(fromPem->der().left(100)));
    // A well-formed PEM block whose content is three zero bytes: the markers alone must not be
    // enough.
    EXPECT_FALSE(Certificate::fromData("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
    EXPECT_FALSE(Certificate::fromFile(fixture("certs/no-such.pem")));
    const Certificate none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(none.copyValues());
    EXPECT_TRUE(none.sha1().isEmpty());
}

// The length of the DER header at `at` (tag, then short or long length).
int headerSize(const QByteArray& der, qsizetype at)
{
    // With the high bit set, the low seven bits tell how many length bytes follow: 82 gives a
    // header of 2 + 2 = 4 bytes, while a short length such as 0d gives 2. The tag is taken to be
    // one byte.
    const auto first = static_cast<unsigned char>(der.at(at + 1));
    return 2 + ((first & 0x80) ? (first & 0x7F) : 0);
}

// Wraps a body in a SEQUENCE header with a two-byte length, so 0x0312 bytes get 30 82 03 12. The
// body must stay below 65536 bytes, and needs at least 256 for this to be the shortest length
// form, which DER demands.
QByteArray sequence(const QByteArray& body)
{
    const auto n = body.size();
    return QByteArray::fromHex("3082") + char(n >> 8) + char(n & 0xFF) + body;
}

// Encodings OpenSSL reads but writes back differently, all outside the signed
// part, which it re-encodes: a certificate keeps the bytes it was read from,
// so its DER, PEM and SHA-1 are those of the certificate others hold and hash
// (keychain file names, trust settings and certificate hashes in requirements
// are its SHA-1), and a constructed end-of-contents that OpenSSL would write
// as a bare 00 00 (which nothing reads back: the fuzzer's find) stays readable.
TEST(Certificate, KeepsTheEncodingItWasReadIn)
{
    const auto kit = Certificate::fromFile(fixture("certs/tsa.pem"));
    ASSERT_TRUE(kit);
    const QByteArray der = kit->der();
    // SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
    const qsizetype tbsAt = headerSize(der, 0);
    // Reads the two length bytes of the signed part directly, so it relies on a header of the form
    // 30 82. With the part at 4 and length bytes 02 10, the algorithm starts at 4 + 4 + 528 = 536.
    const qsizetype algorithmAt = tbsAt + headerSize(der, tbsAt) + static_cast<unsigned char>(der.at(tbsAt + 2)) * 256
                                  + static_cast<unsigned char>(der.at(tbsAt + 3));
    const QByteArray tbs = der.mid(tbsAt, algorithmAt - tbsAt);
    const QByteArray algorithm = der.mid(algorithmAt, 15);   // 30 0d, the OID, 05 00
    const QByteArray signature = der.mid(algorithmAt + 15);
    // These two checks guard the fixed sizes above. An algorithm with a longer OID or other
    // parameters would shift the slices, and the cases would then be built from the wrong bytes.
    ASSERT_EQ(algorithm.left(2).toHex(), "300d");
    ASSERT_EQ(algorithm.right(2).toHex(), "0500");
    const QByteArray oid = algorithm.mid(2, 11);
    // 20 00 takes the place of 05 00 and is just as long, so the inner length 0d still holds;
    // sequence() works out the outer one.
    const QByteArray endOfContents = sequence(tbs + QByteArray::fromHex("300d") + oid + QByteArray::fromHex("2000") + signature);

    struct Case {
        const char* what;
        QByteArray input;
        QByteArray kept;   // the certificate's DER
    };
    // An empty third value means that the input itself is kept. The signed part is the same in all
    // rows; what varies is the encoding round it. Trailing bytes are dropped, but the closing 00
    // 00 of the indefinite length belongs to the certificate and stays.
    const Case cases[] = {
        {"as openssl wrote it", der, der},
        {"constructed end-of-contents as parameters", endOfContents, endOfContents},
        {"constructed octet string as parameters",
         sequence(tbs + QByteArray::fromHex("300d") + oid + QByteArray::fromHex("2400") + signature), {}},
        {"long length of the algorithm", sequence(tbs + QByteArray::fromHex("30810d") + algorithm.mid(2) + signature), {}},
        {"indefinite length", QByteArray::fromHex("3080") + tbs + algorithm + signature + QByteArray(2, '\0'), {}},
        {"followed by other bytes", der + "trailing", der},
        {"in a PEM block", "-----BEGIN CERTIFICATE-----\n" + endOfContents.toBase64() + "\n-----END CERTIFICATE-----\n",
         endOfContents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray kept = c.kept.isEmpty() ? c.input : c.kept;
        const auto certificate = Certificate::fromData(c.input);
        ASSERT_TRUE(certificate) << certificate.error().toStdString();
        EXPECT_EQ(certificate->der().toHex(), kept.toHex());
        EXPECT_EQ(certificate->sha1().toHex(), QCryptographicHash::hash(kept, QCryptographicHash::Sha1).toHex());
        EXPECT_EQ(certificate->subjectSummary(), kit->subjectSummary());
        // Reading back what was kept, first as DER and then as PEM, shows that a certificate
        // stored in either form can be loaded again.
        const auto again = Certificate::fromData(certificate->der());
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isEqual(*certificate));
        const auto fromPem = Certificate::fromData(certificate->pem());
        ASSERT_TRUE(fromPem);
        EXPECT_EQ(fromPem->der().toHex(), kept.toHex());
    }
    // OpenSSL's own encoding for a certificate handed in as an X509, and the
    // same PEM as openssl writes for a certificate it made.
    EXPECT_EQ(Certificate::fromX509(kit->x509()).der(), der);
    QFile pem(fixture("certs/tsa.pem"));
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    // Compared byte for byte, line breaks and final newline included, so the fixture must hold the
    // PEM block and nothing else.
    EXPECT_EQ(kit->pem(), pem.readAll());
}

TEST(SecurityConstants, KnownNamesGiveTheirValuesOthersEmptyText)
{
    EXPECT_EQ(keyID("kSecOIDCommonName"), "2.5.4.3");
    EXPECT_EQ(keyID("kSecOIDOrganizationalUnitName"), "2.5.4.11");
    EXPECT_EQ(keyID("kSecOIDExtendedKeyUsage"), "2.5.29.37");
    EXPECT_FALSE(keyID("kSecCodeInfoIdentifier").isEmpty());
    // An unknown name raises no error, so a misspelt constant passed to entryOf() would look like
    // a missing entry.
    EXPECT_EQ(keyID("kSecOIDNoSuchThing"), "");
}

} // namespace
} // namespace kxtest
