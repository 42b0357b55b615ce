#include "platform/security/CmsSigner.h"
#include "platform/security/CodeDirectory.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/TimestampAuthority.h"
#include "tests/platform/security/SignerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDateTime>
#include <QDir>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <thread>
#include <vector>

namespace {

using kx::codesign::CmsSigner;
using kx::codesign::CmsSigningRequest;
using kx::codesign::HashType;
using kx::security::TimestampAuthority;
using kxtest::fixture;
using namespace signertest;

QByteArray derElement(char tag, const QByteArray& content)
{
    QByteArray length;
    if (content.size() < 0x80) {
        length.append(char(content.size()));
    } else {
        for (qsizetype v = content.size(); v > 0; v >>= 8)
            length.prepend(char(v & 0xFF));
        length.prepend(char(0x80 | length.size()));
    }
    return tag + length + content;
}

QByteArray oidDer(int nid)
{
    unsigned char* bytes = nullptr;
    const int length = i2d_ASN1_OBJECT(OBJ_nid2obj(nid), &bytes);
    QByteArray out(reinterpret_cast<const char*>(bytes), length);
    OPENSSL_free(bytes);
    return out;
}

// What OpenSSL's own CMS code makes of a request without an authority, each
// attribute put in through its interface: the signature must be these bytes.
QByteArray openSslSignature(const CmsSigningRequest& request)
{
    constexpr unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    CMS_SignerInfo* signer = CMS_add1_signer(cms, request.identity.certificate().x509(), request.identity.privateKey(), EVP_sha256(), flags);
    EXPECT_NE(signer, nullptr);
    for (const kx::security::Certificate& certificate : request.chain)
        CMS_add1_cert(cms, certificate.x509());
    ASN1_TIME* time = ASN1_UTCTIME_set(nullptr, time_t(request.signingTime.toSecsSinceEpoch()));
    CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, V_ASN1_UTCTIME, time, -1);
    ASN1_TIME_free(time);
    QList<QByteArray> cdhashes;
    for (const auto& directory : request.directories)
        cdhashes.append(kx::codesign::CodeDirectory::cdhash(directory.hashType, directory.blob));
    const QByteArray plist = CmsSigner::cdhashesPlist(cdhashes);
    ASN1_OBJECT* cdhashesOid = OBJ_txt2obj("1.2.840.113635.100.9.1", 1);
    CMS_signed_add1_attr_by_OBJ(signer, cdhashesOid, V_ASN1_OCTET_STRING, plist.constData(), int(plist.size()));
    ASN1_OBJECT_free(cdhashesOid);
    ASN1_OBJECT* agilityOid = OBJ_txt2obj("1.2.840.113635.100.9.2", 1);
    X509_ATTRIBUTE* agility = nullptr;
    for (const auto& directory : request.directories) {
        const int nid = directory.hashType == HashType::Sha1 ? NID_sha1 : NID_sha256;
        const QByteArray value = derElement(0x30, oidDer(nid) + derElement(0x04, kx::codesign::digest(directory.hashType, directory.blob)));
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData());
        if (!agility)
            agility = X509_ATTRIBUTE_create_by_OBJ(nullptr, agilityOid, V_ASN1_SEQUENCE, bytes, int(value.size()));
        else
            X509_ATTRIBUTE_set1_data(agility, V_ASN1_SEQUENCE, bytes, int(value.size()));
    }
    CMS_signed_add1_attr(signer, agility);
    X509_ATTRIBUTE_free(agility);
    ASN1_OBJECT_free(agilityOid);
    const QByteArray& content = request.directories.first().blob;
    BIO* data = BIO_new_mem_buf(content.constData(), int(content.size()));
    EXPECT_EQ(CMS_final(cms, data, nullptr, flags), 1);
    BIO_free(data);
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    return out;
}

// The signature parsed and written again by OpenSSL (so in its DER order),
// checked over the content, and its signature value.
struct Parsed {
    QByteArray reencoded;
    bool verified = false;
    QByteArray signatureValue;
    QByteArray token;   // the time-stamp token's DER, if any
};

Parsed parse(const QByteArray& signature, const QByteArray& content)
{
    Parsed parsed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &bytes, long(signature.size()));
    if (!cms)
        return parsed;
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    parsed.reencoded = QByteArray(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    BIO* data = BIO_new_mem_buf(content.constData(), int(content.size()));
    parsed.verified = CMS_verify(cms, nullptr, nullptr, data, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    BIO_free(data);
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
    parsed.signatureValue = QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
    const int at = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    if (ASN1_TYPE* token = at >= 0 ? X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer, at), 0) : nullptr; token && token->type == V_ASN1_SEQUENCE)
        parsed.token = QByteArray(reinterpret_cast<const char*>(token->value.sequence->data), token->value.sequence->length);
    CMS_ContentInfo_free(cms);
    return parsed;
}

// The token's imprint and serial, and its bytes as OpenSSL writes them again.
struct ParsedToken {
    QByteArray reencoded;
    QByteArray imprint;
    long serial = -1;
};

ParsedToken parseToken(const QByteArray& token)
{
    ParsedToken parsed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(token.constData());
    PKCS7* signedToken = d2i_PKCS7(nullptr, &bytes, long(token.size()));
    if (!signedToken)
        return parsed;
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(signedToken, &der);
    parsed.reencoded = QByteArray(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    if (TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(signedToken)) {
        const ASN1_OCTET_STRING* imprint = TS_MSG_IMPRINT_get_msg(TS_TST_INFO_get_msg_imprint(info));
        parsed.imprint = QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(imprint)), ASN1_STRING_length(imprint));
        parsed.serial = ASN1_INTEGER_get(TS_TST_INFO_get_serial(info));
        TS_TST_INFO_free(info);
    }
    PKCS7_free(signedToken);
    return parsed;
}

class CmsSignerTest : public kxtest::SandboxTest {};

// The signature is put together by hand around the parts OpenSSL encoded for
// the identity's first one: it must be byte for byte what OpenSSL's CMS code
// makes of the same request, with or without a chain, for one directory or
// two, on one thread or several at once (each with a key copy of its own);
// with an authority it carries a token over that same signature value.
TEST_F(CmsSignerTest, SignaturesAreWhatOpenSslMakesOfTheRequestAndCarryAStampOfTheirValue)
{
    CmsSigningRequest base;
    base.identity = kitIdentity(QStringLiteral("developer-id-application"));
    base.signingTime = QDateTime::fromSecsSinceEpoch(1767225600 + 3723, Qt::UTC);
    const QByteArray first = QByteArray("first directory ").repeated(40);
    const QByteArray second = QByteArray("second directory").repeated(50);
    const QList<kx::security::Certificate> chain{kitCertificate(QStringLiteral("developer-id-ca")), kitCertificate(QStringLiteral("root-ca"))};
    struct Case {
        const char* name;
        QList<kx::security::Certificate> chain;
        QList<CmsSigningRequest::Directory> directories;
    };
    const QList<Case> cases{
        {"one directory, no chain", {}, {{HashType::Sha256, first}}},
        {"one directory, the chain", chain, {{HashType::Sha256, first}}},
        {"two directories, the chain", chain, {{HashType::Sha1, second}, {HashType::Sha256, first}}},
    };
    const auto authority = TimestampAuthority::fromKeychain(fixture("certs"));
    ASSERT_TRUE(authority) << authority.error().toStdString();
    for (const Case& c : cases) {
        CmsSigningRequest request = base;
        // The identity read again, as a later signing call reads it: another key object.
        request.identity = kitIdentity(QStringLiteral("developer-id-application"));
        request.chain = c.chain;
        request.directories = c.directories;
        const QByteArray reference = openSslSignature(request);
        const auto signature = CmsSigner::sign(request);
        ASSERT_TRUE(signature) << c.name << ": " << signature.error().toStdString();
        EXPECT_EQ(signature->toHex(), reference.toHex()) << c.name;

        std::vector<QByteArray> made(4);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < made.size(); ++i)
            threads.emplace_back([&, i] {
                for (int round = 0; round < 3; ++round)
                    if (auto again = CmsSigner::sign(request); again && (round == 0 || made[i] == *again))
                        made[i] = *again;
                    else
                        made[i].clear();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const QByteArray& bytes : made)
            EXPECT_EQ(bytes, reference) << c.name;

        const TimestampAuthority counted = authority->withSerialsFrom(7);
        request.authority = &counted;
        const auto stamped = CmsSigner::sign(request);
        ASSERT_TRUE(stamped) << c.name << ": " << stamped.error().toStdString();
        const Parsed parsed = parse(*stamped, request.directories.first().blob);
        EXPECT_EQ(parsed.reencoded, *stamped) << c.name;
        EXPECT_TRUE(parsed.verified) << c.name;
        EXPECT_EQ(parsed.signatureValue, parse(reference, request.directories.first().blob).signatureValue) << c.name;
        const ParsedToken token = parseToken(parsed.token);
        EXPECT_EQ(token.reencoded, parsed.token) << c.name;
        EXPECT_EQ(token.imprint, kx::codesign::sha256(parsed.signatureValue)) << c.name;
        EXPECT_EQ(token.serial, 7) << c.name;
    }
}

// A key that is not the certificate's signs nothing, though a signature
// with that certificate was made before.
TEST_F(CmsSignerTest, AKeyOfAnotherCertificateSignsNothing)
{
    CmsSigningRequest request;
    request.identity = kitIdentity(QStringLiteral("developer-id-application"));
    request.signingTime = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    request.directories = {{HashType::Sha256, QByteArray("a directory").repeated(30)}};
    ASSERT_TRUE(CmsSigner::sign(request));
    request.identity = kx::security::Identity(kitCertificate(QStringLiteral("developer-id-application")),
                                              kitIdentity(QStringLiteral("apple-development")).privateKey());
    const auto mismatched = CmsSigner::sign(request);
    ASSERT_FALSE(mismatched);
    EXPECT_EQ(mismatched.error(), QStringLiteral("the CMS signature could not be made (signer)"));
}

// An authority with an EC key (its signatures are not the same twice) gives
// tokens an RFC 3161 verifier accepts for their imprint only, written as
// OpenSSL writes them; a signature stamped by it verifies too, and so does
// one made with an EC identity.
TEST_F(CmsSignerTest, AnEcAuthoritysTokensVerify)
{
    const QString folder = sandbox().path("ec-authority");
    QDir().mkpath(folder);
    const auto made = kxtest::runProgram(
        "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", folder + "/tsa.key",
                    "-out", folder + "/tsa.pem", "-subj", "/CN=Kestrix Test EC Time Stamps", "-days", "30", "-addext",
                    "extendedKeyUsage=critical,timeStamping", "-addext", "keyUsage=critical,digitalSignature"});
    ASSERT_TRUE(made.ok()) << made;
    const auto authority = TimestampAuthority::fromKeychain(folder);
    ASSERT_TRUE(authority) << authority.error().toStdString();
    const QByteArray imprint = kx::codesign::sha256("what a signature covers");
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    for (const quint64 serial : {quint64(1), quint64(200), quint64(65537)}) {
        const auto token = authority->withSerialsFrom(serial).timestampToken(imprint, moment);
        ASSERT_TRUE(token) << token.error().toStdString();
        const ParsedToken parsed = parseToken(*token);
        EXPECT_EQ(parsed.reencoded, *token) << serial;
        EXPECT_EQ(parsed.imprint, imprint) << serial;
        EXPECT_EQ(parsed.serial, long(serial));
        const QString tokenFile = sandbox().path(QStringLiteral("token-%1.der").arg(serial));
        writeBytes(tokenFile, *token);
        const auto verified = kxtest::runProgram("openssl", {"ts", "-verify", "-token_in", "-in", tokenFile, "-digest",
                                                             QString::fromLatin1(imprint.toHex()), "-CAfile", folder + "/tsa.pem"});
        EXPECT_TRUE(verified.ok() && verified.out.contains("Verification: OK")) << verified;
        const auto wrong = kxtest::runProgram("openssl", {"ts", "-verify", "-token_in", "-in", tokenFile, "-digest",
                                                          QString(64, QLatin1Char('0')), "-CAfile", folder + "/tsa.pem"});
        EXPECT_FALSE(wrong.ok()) << wrong;
    }

    CmsSigningRequest request;
    request.identity = kitIdentity(QStringLiteral("developer-id-application"));
    request.signingTime = moment;
    request.directories = {{HashType::Sha256, QByteArray("a directory").repeated(30)}};
    request.authority = &*authority;
    const auto stamped = CmsSigner::sign(request);
    ASSERT_TRUE(stamped) << stamped.error().toStdString();
    const Parsed parsed = parse(*stamped, request.directories.first().blob);
    EXPECT_TRUE(parsed.verified);
    EXPECT_EQ(parsed.reencoded, *stamped);
    EXPECT_EQ(parseToken(parsed.token).imprint, kx::codesign::sha256(parsed.signatureValue));

    // An EC identity signs the same way.
    request.identity = authority->identity();
    request.authority = nullptr;
    const auto ecSigned = CmsSigner::sign(request);
    ASSERT_TRUE(ecSigned) << ecSigned.error().toStdString();
    const Parsed ecParsed = parse(*ecSigned, request.directories.first().blob);
    EXPECT_TRUE(ecParsed.verified);
    EXPECT_EQ(ecParsed.reencoded, *ecSigned);
}

} // namespace
