/*
 * Signs files in a sandbox with CodeSigner and reads them back to check what was written. A
 * typical test copies a fixture, alters one of two base settings, signs, and then inspects the
 * result through readItem, which parses the file afresh from disk. StaticCode, openssl and
 * llvm-objdump serve as second readers where agreement with another implementation matters. Tests
 * that need time stamps set KX_TIMESTAMP_AUTHORITY before they sign. The last two tests go below
 * CodeSigner and feed bytes in memory straight to the signature builder and the Mach-O writer.
 */
#include "platform/security/CodeDirectory.h"
#include "platform/security/CodeSigner.h"
#include "platform/security/CodeSignatureCheck.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/MachOSignatureWriter.h"
#include "platform/security/MachOSliceLayout.h"
#include "platform/security/SignatureBuilder.h"
#include "platform/security/SignedItem.h"
#include "platform/security/StaticCode.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/security/TimestampAuthority.h"
#include "tests/platform/security/SignerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <openssl/cms.h>
#include <openssl/ts.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kx::codesign::CodeSigner;
using kx::codesign::CodeSigningSettings;
using kx::codesign::SignedItem;
using kxtest::fixture;
using namespace signertest;

class CodeSignerTest : public kxtest::SandboxTest {
protected:
    // Signing rewrites the file it is given, so tests work on a copy and the shared fixture stays
    // as it was. The copy's name matters as well: with no identifier or embedded plist to go by,
    // the signer derives the identifier from it.
    QString copyFixture(const QString& relative, const QString& name)
    {
        const QString path = sandbox().path(name);
        copyTree(fixture(relative), path);
        return path;
    }

    // No identity is set, which is what makes the signature ad hoc. Force is on because some
    // fixtures come already signed and several tests sign one file twice; a test about refusal has
    // to switch it off itself.
    static CodeSigningSettings adhoc()
    {
        CodeSigningSettings settings;
        settings.force = true;
        return settings;
    }

    // The chain lists the issuing CA first and the root after it, without the leaf, which belongs
    // to the identity. Time stamping is off so that a test needs no authority unless it asks for
    // one by changing the timestamp field.
    static CodeSigningSettings developerId()
    {
        CodeSigningSettings settings;
        settings.identity = kitIdentity(QStringLiteral("developer-id-application"));
        settings.chain = {kitCertificate(QStringLiteral("developer-id-ca")), kitCertificate(QStringLiteral("root-ca"))};
        settings.timestamp = kx::codesign::TimestampChoice::None;
        settings.force = true;
        return settings;
    }

    // ASSERT_TRUE leaves only this helper when it fails. The calling test carries on with the file
    // as it is, so later failures in the same test may just follow from the first one reported
    // here.
    static void expectSigned(const QString& path, const CodeSigningSettings& settings)
    {
        auto result = CodeSigner(settings).sign(path);
        ASSERT_TRUE(result) << path.toStdString() << ": " << result.error().message.toStdString();
    }
};

// Every code form of the kit, signed ad hoc, validates and keeps its signature
// last in each slice, 16-byte aligned; one flipped byte of code breaks it.
TEST_F(CodeSignerTest, AdhocSignaturesOfEveryFixtureValidateAndBreakOnChange)
{
    for (const QString name : {"exe-arm64-macos11.0", "exe-x86_64-macos10.13", "exe-universal", "dylib-x86_64-macos10.14",
                               "dylib-universal", "app-arm64-macos11.0", "infoplist-universal"}) {
        // Adds the fixture's name to any failure inside the loop, since the same expectations run
        // for each of them.
        SCOPED_TRACE(name.toStdString());
        const QString path = copyFixture("macho/" + name, name);
        expectSigned(path, adhoc());
        const SignedItem item = readItem(path);
        ASSERT_TRUE(item.isSigned());
        // Compares the hashes stored in the signature with the content they cover. The error may
        // be read only when the check failed, hence the conditional in the message below.
        const auto checked = item.verifyBlobs();
        EXPECT_TRUE(checked) << (checked ? std::string() : checked.error().toStdString());
        for (const SignedItem::Code& code : item.codes) {
            const auto& layout = *code.layout;
            // Offsets in the layout count from the start of the slice, not of the file, so this
            // sum is compared with the slice size even in a universal file.
            EXPECT_EQ(std::uint64_t(layout.signatureOffset) + layout.signatureSize, layout.sliceSize);
            EXPECT_EQ(layout.signatureOffset % 16, 0u);
            // __LINKEDIT must be stretched to cover the signature. Both have to end exactly where
            // the slice does, or bytes would lie outside the segment or behind the signature.
            EXPECT_EQ(layout.linkedit->fileoff + layout.linkedit->filesize, layout.sliceSize);
            const auto& cd = code.signature->primary().directory;
            EXPECT_EQ(cd.flags, kx::codesign::cdflags::kAdhoc);
            EXPECT_EQ(cd.execSegLimit, layout.text->filesize);
            // The value is expected to be present and empty: an ad hoc signature has no signer,
            // yet it still answers with a CMS value of no bytes.
            EXPECT_EQ(code.signature->cms(), QByteArray());
            ASSERT_TRUE(code.signature->requirements());
            EXPECT_TRUE(code.signature->requirements()->isEmpty());
        }
        // A byte of the first slice's __TEXT, past the header.
        const qint64 sliceStart = item.universal ? readBytes(path).indexOf(item.codes.first().bytes.first(64)) : 0;
        // 0x800 is 2048 bytes into the slice. The file is read again after the flip because the
        // item above still holds the old bytes.
        flipByte(path, sliceStart + 0x800);
        EXPECT_FALSE(readItem(path).verifyBlobs());
    }
}

// Covers the order in which an identifier is chosen: an explicit one wins, then the embedded
// plist, then the file name without its extension, as in libDemo.dylib giving libDemo. A prefix
// goes in front of a name taken from the file, so "other" becomes com.example.other.
TEST_F(CodeSignerTest, IdentifiersFollowTheFileBundleOrOption)
{
    const QString tool = copyFixture("macho/exe-x86_64-macos10.13", "hello");
    const QString dylib = copyFixture("macho/dylib-x86_64-macos10.13", "libDemo.dylib");
    const QString embedded = copyFixture("macho/infoplist-x86_64-macos10.13", "toolwithplist");
    const QString prefixed = copyFixture("macho/exe-x86_64-macos10.13", "other");
    const QString named = copyFixture("macho/exe-x86_64-macos10.13", "named");
    auto withPrefix = adhoc();
    withPrefix.prefix = QStringLiteral("com.example.");
    // Built from the settings that already have a prefix, so both options are set at once. The
    // expected org.sample.named shows that the prefix is not put in front of an explicit
    // identifier.
    auto withIdentifier = withPrefix;
    withIdentifier.identifier = QStringLiteral("org.sample.named");
    const struct {
        QString path;
        CodeSigningSettings settings;
        QString identifier;
    } cases[] = {
        {tool, adhoc(), "hello"},
        {dylib, adhoc(), "libDemo"},
        {prefixed, withPrefix, "com.example.other"},
        {named, withIdentifier, "org.sample.named"},
    };
    for (const auto& c : cases) {
        auto result = CodeSigner(c.settings).sign(c.path);
        ASSERT_TRUE(result) << result.error().message.toStdString();
        EXPECT_EQ(result->identifier, c.identifier);
        // The identifier reported to the caller and the one stored in the CodeDirectory are
        // checked separately, since a mismatch would make the report useless for finding the code
        // later.
        EXPECT_EQ(readItem(c.path).primarySignature()->primary().directory.identifier, c.identifier.toUtf8());
    }
    // A tool with an embedded Info.plist takes its bundle identifier and binds the plist in slot 1.
    expectSigned(embedded, adhoc());
    const SignedItem item = readItem(embedded);
    const auto& cd = item.primarySignature()->primary().directory;
    EXPECT_FALSE(cd.identifier.isEmpty());
    // A special slot with nothing bound to it holds 32 zero bytes, so any other value means a hash
    // of the plist was recorded.
    EXPECT_NE(cd.specialSlotHash(1), QByteArray(32, '\0'));
    EXPECT_TRUE(item.verifyBlobs());
}

// llvm-objdump is the reference reader: the command we add is where it looks for it.
TEST_F(CodeSignerTest, AddedLoadCommandReadsBackInTheReferenceTool)
{
    const QString path = copyFixture("macho/exe-universal", "hello");
    expectSigned(path, adhoc());
    // Asking for all architectures is needed to see both slices; by default the tool may print
    // just the one that fits the host.
    const auto dump = kxtest::runProgram(QStringLiteral("llvm-objdump-14"),
                                         {QStringLiteral("--macho"), QStringLiteral("--private-headers"), QStringLiteral("--arch=all"), path});
    ASSERT_TRUE(dump.ok()) << dump;
    // One command for each of the two slices. A count of 3 or more would mean that a command was
    // added beside an old one instead of replacing it.
    EXPECT_EQ(dump.outText().count(QStringLiteral("cmd LC_CODE_SIGNATURE")), 2) << dump.outText().toStdString();
    const SignedItem item = readItem(path);
    for (const SignedItem::Code& code : item.codes) {
        // The tool prints the raw fields of the load command, and these are relative to the slice
        // just as the layout's are, so no slice offset has to be added.
        EXPECT_TRUE(dump.outText().contains(QStringLiteral("dataoff %1").arg(code.layout->signatureOffset)));
        EXPECT_TRUE(dump.outText().contains(QStringLiteral("datasize %1").arg(code.layout->signatureSize)));
    }
}

TEST_F(CodeSignerTest, ExistingSignaturesNeedForceExceptTheLinkersOwn)
{
    // ld64.lld signs arm64 output: that signature is replaced without being forced.
    const QString path = copyFixture("macho/exe-arm64-macos11.0", "hello");
    // Ad hoc settings without force, used for the first signing, the refused one and the universal
    // file further down.
    auto plain = adhoc();
    plain.force = false;
    auto first = CodeSigner(plain).sign(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->replacedSignature);
    // The bytes after the first signing are the reference for the next two steps: neither a
    // refusal nor a dry run may alter the file.
    const QByteArray signedOnce = readBytes(path);

    // The signature in place is now CodeSigner's and no longer the linker's, so the same settings
    // that worked a moment ago are turned down.
    auto again = CodeSigner(plain).sign(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "is already signed");
    EXPECT_EQ(readBytes(path), signedOnce);

    auto dry = adhoc();
    // Force stays on here, so the run gets past the check for an existing signature and reports
    // the replacement it would make, while the file on disk stays as it was.
    dry.dryRun = true;
    auto dryRun = CodeSigner(dry).sign(path);
    ASSERT_TRUE(dryRun);
    EXPECT_TRUE(dryRun->replacedSignature);
    EXPECT_EQ(readBytes(path), signedOnce);

    EXPECT_TRUE(CodeSigner(adhoc()).sign(path));
    EXPECT_TRUE(readItem(path).verifyBlobs());

    // A universal file whose arm64 slice alone the linker signed.
    const QString fat = copyFixture("macho/exe-universal", "fat");
    // One signed slice is enough for the whole file to count as replaced, and the unsigned slice
    // beside it must not make the call fail.
    auto universal = CodeSigner(plain).sign(fat);
    ASSERT_TRUE(universal) << universal.error().message.toStdString();
    EXPECT_TRUE(universal->replacedSignature);
}

TEST_F(CodeSignerTest, DeveloperIdSignatureCarriesChainRequirementAndVerifyingCms)
{
    const QString path = copyFixture("macho/exe-arm64-macos11.0", "hello");
    auto settings = developerId();
    // The runtime flag is the only one requested. The equality check on the flags below therefore
    // also proves that the ad hoc bit is absent when an identity signs.
    settings.flags = kx::codesign::cdflags::kRuntime;
    settings.identifier = QStringLiteral("com.example.hello");
    expectSigned(path, settings);
    const SignedItem item = readItem(path);
    ASSERT_TRUE(item.verifyBlobs());
    const auto& signature = *item.primarySignature();
    const auto& cd = signature.primary().directory;
    // The directory's version has to be high enough for the fields it carries; the runtime value
    // read below needs this one.
    EXPECT_EQ(cd.version(), 0x20500u);
    EXPECT_EQ(cd.flags, kx::codesign::cdflags::kRuntime);
    // Packed as major, minor and patch: 0x0B0000 is 0x0B = 11, then 00 and 00, so 11.0.0.
    EXPECT_EQ(cd.runtime, 0x0B0000u);   // the SDK the fixture names
    EXPECT_EQ(cd.teamIdentifier, QByteArray(kxtest::kFixtureTeamID));
    // No requirement is passed in, so this text is derived from the identity and the identifier.
    // Certificate 1 is the issuer of the leaf, and the leaf's organizational unit must equal the
    // team identifier checked just above.
    EXPECT_EQ(item.designatedRequirementText(),
              QStringLiteral("identifier \"com.example.hello\" and anchor apple generic and "
                             "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
                             "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and "
                             "certificate leaf[subject.OU] = %1").arg(kxtest::kFixtureTeamID));

    // openssl checks the detached signature over the CodeDirectory.
    const QString cms = sandbox().path("sig.der");
    const QString content = sandbox().path("cd.bin");
    // The CMS does not contain what it signs, so openssl needs two files: the signature and the
    // exact CodeDirectory blob. Rebuilding the blob from parsed fields would not do, because a
    // single differing byte breaks the digest.
    writeBytes(cms, *signature.cms());
    writeBytes(content, signature.primary().blob);
    // -binary keeps openssl from translating line ends in the content. -noverify skips the check
    // of the certificate chain only; the signature and the content digest are still verified.
    const auto verified = kxtest::runProgram(QStringLiteral("openssl"),
        {"cms", "-verify", "-binary", "-inform", "DER", "-in", cms, "-content", content, "-noverify", "-out", "/dev/null"});
    EXPECT_TRUE(verified.ok()) << verified;
    const auto printed = kxtest::runProgram(QStringLiteral("openssl"), {"cms", "-cmsout", "-print", "-inform", "DER", "-in", cms});
    ASSERT_TRUE(printed.ok()) << printed;
    EXPECT_TRUE(printed.outText().contains("1.2.840.113635.100.9.1"));
    EXPECT_TRUE(printed.outText().contains("1.2.840.113635.100.9.2"));
    EXPECT_TRUE(printed.outText().contains("signingTime"));
    // developerId() turns time stamping off, so the signature states its own signing time but
    // carries no token.
    EXPECT_FALSE(printed.outText().contains("timeStampToken"));
    EXPECT_EQ(printed.outText().count("Kestrix Test Root CA"), 3);   // the root (subject and issuer) and the CA (issuer)
}

TEST_F(CodeSignerTest, TimeStampTokenComesFromTheConfiguredAuthority)
{
    const QString path = copyFixture("macho/exe-arm64-macos11.0", "hello");
    auto settings = developerId();
    settings.timestamp = kx::codesign::TimestampChoice::Default;   // Developer ID: stamped

    // The path does not exist. Signing must then fail as a whole, not fall back to a signature
    // without a stamp.
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", sandbox().path("nowhere").toUtf8());
    auto unavailable = CodeSigner(settings).sign(path);
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error().message, "The timestamp service is not available.");

    // Only the environment changes between the two attempts, so the second success shows that the
    // authority is looked up again for each signing and an earlier failure is not remembered.
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    expectSigned(path, settings);
    const QString cms = sandbox().path("sig.der");
    writeBytes(cms, *readItem(path).primarySignature()->cms());
    const auto printed = kxtest::runProgram(QStringLiteral("openssl"), {"cms", "-cmsout", "-print", "-inform", "DER", "-in", cms});
    EXPECT_TRUE(printed.outText().contains("id-smime-aa-timeStampToken")) << printed.outText().toStdString();
}

// The serial number of the time-stamp token a CMS signature carries, or -1.
long stampSerial(const QByteArray& cmsDer)
{
    long serial = -1;
    // d2i functions move the pointer they are given past what they read, so they get a local one.
    const auto* bytes = reinterpret_cast<const unsigned char*>(cmsDer.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &bytes, long(cmsDer.size()));
    STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms) : nullptr;
    CMS_SignerInfo* signer = signers ? sk_CMS_SignerInfo_value(signers, 0) : nullptr;
    // The last argument is where to start searching: -1 includes the first attribute. A negative
    // result means there is no such attribute.
    const int at = signer ? CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1) : -1;
    ASN1_TYPE* value = at >= 0 ? X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer, at), 0) : nullptr;
    if (value && value->type == V_ASN1_SEQUENCE) {
        // The attribute's value is kept as an undecoded SEQUENCE whose bytes are the complete DER
        // of the token, header included, so it can be parsed directly.
        const unsigned char* token = value->value.sequence->data;
        if (PKCS7* signedToken = d2i_PKCS7(nullptr, &token, value->value.sequence->length)) {
            if (TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(signedToken)) {
                serial = ASN1_INTEGER_get(TS_TST_INFO_get_serial(info));
                TS_TST_INFO_free(info);
            }
            PKCS7_free(signedToken);
        }
    }
    // Freed last, because the signer, the attribute and the token bytes all point into it. A null
    // pointer is accepted, which covers input that did not parse.
    CMS_ContentInfo_free(cms);
    return serial;
}

// Each signing call numbers its time stamps from 1, as a codesign run of its
// own does, however many calls the program has made before.
TEST_F(CodeSignerTest, EachSigningCallNumbersItsStampsFromOne)
{
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    auto settings = developerId();
    settings.timestamp = kx::codesign::TimestampChoice::Request;
    // All three signings run in one process. A counter shared between calls would give 1, 2 and 3
    // here instead of 1 each time.
    for (const char* name : {"first", "second", "third"}) {
        const QString path = copyFixture("macho/exe-arm64-macos11.0", name);
        expectSigned(path, settings);
        EXPECT_EQ(stampSerial(*readItem(path).primarySignature()->cms()), 1) << name;
    }
}

// The authority is kept for the process but read again whenever its folder
// changes, so signing before and after a change follows the change.
TEST_F(CodeSignerTest, TimestampAuthorityFollowsChangesToItsFolder)
{
    using kx::security::TimestampAuthority;
    const QString folder = sandbox().path("authority");
    QDir().mkpath(folder);
    // Set once and left alone: from here on only the folder's contents change, so each different
    // answer must come from noticing that change.
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", folder.toUtf8());
    const auto kit = [](const char* name) { return readBytes(fixture(QStringLiteral("certs/") + QLatin1String(name))); };
    // Checks which certificate is in use as well as whether there is an authority, so an identity
    // left over from an earlier state would be caught.
    const auto stampsWithTsa = [] {
        auto authority = TimestampAuthority::configured();
        return authority && authority->identity().certificate().isEqual(kitCertificate(QStringLiteral("tsa")));
    };

    EXPECT_FALSE(TimestampAuthority::configured());   // empty folder
    writeBytes(folder + "/tsa.pem", kit("tsa.pem"));
    EXPECT_FALSE(TimestampAuthority::configured());   // a certificate without its key
    writeBytes(folder + "/tsa.key", kit("tsa.key"));
    EXPECT_TRUE(stampsWithTsa());
    // Rewritten in place with an identity that may not stamp.
    writeBytes(folder + "/tsa.pem", kit("developer-id-application.pem"));
    writeBytes(folder + "/tsa.key", kit("developer-id-application.key"));
    EXPECT_FALSE(TimestampAuthority::configured());
    // The same two names get new contents again. Watching just for files that appear or vanish
    // would miss this step and the one before it.
    writeBytes(folder + "/tsa.pem", kit("tsa.pem"));
    writeBytes(folder + "/tsa.key", kit("tsa.key"));
    EXPECT_TRUE(stampsWithTsa());
    QFile::remove(folder + "/tsa.key");
    EXPECT_FALSE(TimestampAuthority::configured());
    QDir(folder).removeRecursively();
    EXPECT_FALSE(TimestampAuthority::configured());   // no folder at all
}

// A token follows from what it is asked for alone: it states its moment in
// the signed attributes as in the TSTInfo (not the machine's clock), the same
// request gives the same bytes, and an RFC 3161 verifier accepts it.
TEST_F(CodeSignerTest, ATimestampTokenFollowsItsRequestAndVerifies)
{
    using kx::security::TimestampAuthority;
    const auto authority = TimestampAuthority::fromKeychain(fixture("certs"));
    ASSERT_TRUE(authority) << authority.error().toStdString();
    const QByteArray data("the bytes a signature covers");
    const QByteArray imprint = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    // Three days back, so that a token which took the machine's clock instead of the requested
    // moment would fail the comparisons below.
    const QDateTime moment = QDateTime::currentDateTimeUtc().addDays(-3);
    const auto token = authority->withSerialsFrom(41).timestampToken(imprint, moment);
    ASSERT_TRUE(token) << token.error().toStdString();
    // Starts from serial 41 again. The serial is part of the token, so equal bytes are possible
    // only if both calls use the same number.
    const auto again = authority->withSerialsFrom(41).timestampToken(imprint, moment);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *token);

    const auto* bytes = reinterpret_cast<const unsigned char*>(token->constData());
    PKCS7* signedToken = d2i_PKCS7(nullptr, &bytes, long(token->size()));
    ASSERT_NE(signedToken, nullptr);
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(signedToken), 0);
    ASN1_TYPE* signingTime = signer ? PKCS7_get_signed_attribute(signer, NID_pkcs9_signingTime) : nullptr;
    ASSERT_NE(signingTime, nullptr);
    // The value is a union, so its type has to be known before utctime is read from it.
    ASSERT_EQ(signingTime->type, V_ASN1_UTCTIME);
    // Zero means equal. The comparison is in whole seconds, so the milliseconds of the requested
    // moment play no part.
    EXPECT_EQ(ASN1_TIME_cmp_time_t(signingTime->value.utctime, moment.toSecsSinceEpoch()), 0);
    TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(signedToken);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ASN1_TIME_cmp_time_t(TS_TST_INFO_get_time(info), moment.toSecsSinceEpoch()), 0);
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(info)), 41);
    TS_TST_INFO_free(info);
    PKCS7_free(signedToken);

    const QString tokenFile = sandbox().path("token.der");
    writeBytes(tokenFile, *token);
    // -token_in tells openssl that the file holds a bare token and not a full response. The digest
    // is passed as hex, 64 characters for the 32 bytes of SHA-256.
    const auto verified = kxtest::runProgram(
        "openssl", {"ts", "-verify", "-token_in", "-in", tokenFile, "-digest", QString::fromLatin1(imprint.toHex()),
                    "-CAfile", fixture("certs/root-ca.pem")});
    EXPECT_TRUE(verified.ok() && verified.out.contains("Verification: OK")) << verified;
    // 64 zeros are a well-formed SHA-256 value, so the command fails because the digest does not
    // match, not because the argument is malformed.
    const auto wrongDigest = kxtest::runProgram(
        "openssl", {"ts", "-verify", "-token_in", "-in", tokenFile, "-digest", QString(64, QLatin1Char('0')), "-CAfile",
                    fixture("certs/root-ca.pem")});
    EXPECT_FALSE(wrongDigest.ok()) << wrongDigest;
}

// With the flush to disk left to the caller (a tree not published yet), a
// plain file gets its signed bytes in place: the same file, its mode kept, no
// temporary file left behind. A file with another name is put in whole by a
// rename, so the other name keeps what it held; a file its owner cannot write
// and a link are signed too, the link through, never replaced by a file.
TEST_F(CodeSignerTest, DeferredFlushWritesPlainFilesInPlaceAndSignsThroughLinks)
{
    sandbox().setEnv(CodeSigner::kDeferSyncVariable, "1");
    const QString folder = sandbox().path("deferred");
    const QString exe = folder + "/hello";
    copyTree(fixture("macho/exe-arm64-macos11.0"), exe);
    // This is mode 0750. Its owner write bit is what allows the file to be written in place.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(exe, mode));
    // The target is relative and is resolved from the link's own folder.
    ASSERT_TRUE(QFile::link("hello", folder + "/link"));
    const auto inode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };

    expectSigned(folder + "/link", adhoc());
    EXPECT_TRUE(QFileInfo(folder + "/link").isSymLink());
    EXPECT_TRUE(readItem(exe).isSigned());
    // Taken after the signing through the link, so the comparison below is about the direct
    // signing of the file alone.
    const ino_t before = inode(exe);
    expectSigned(exe, adhoc());
    EXPECT_TRUE(readItem(exe).verifyBlobs());
    EXPECT_EQ(inode(exe), before);
    // QFile also reports what the current user may do, in the 0x0700 bits, which were never set
    // explicitly. The mask 0x7077 drops them and leaves 0x7050 to compare, the Qt form of 0750.
    EXPECT_EQ(QFile::permissions(exe) & QFile::Permissions(0x7077), mode);   // owner, group, other

    const QString shared = folder + "/shared";
    const QString other = folder + "/other-name";
    copyTree(fixture("macho/dylib-x86_64-macos10.13"), shared);
    // A hard link: both names now lead to one inode. Writing in place would change the file under
    // both, which is why this case has to go through a new file and a rename.
    ASSERT_EQ(::link(QFile::encodeName(shared).constData(), QFile::encodeName(other).constData()), 0);
    const QByteArray unsignedBytes = readBytes(other);
    expectSigned(shared, adhoc());
    EXPECT_TRUE(readItem(shared).verifyBlobs());
    EXPECT_NE(inode(shared), inode(other));
    EXPECT_EQ(readBytes(other), unsignedBytes);

    const QString readOnly = folder + "/read-only";
    copyTree(fixture("macho/dylib-x86_64-macos10.13"), readOnly);
    // Mode 0544, with no write bit for anyone. The signed file must end up with these same
    // permissions and not gain a write bit on the way.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(readOnly, readable));
    expectSigned(readOnly, adhoc());
    EXPECT_TRUE(readItem(readOnly).verifyBlobs());
    EXPECT_EQ(QFile::permissions(readOnly) & QFile::Permissions(0x7077), readable);

    // Hidden and system entries are listed too, so a temporary file with a leading dot would show
    // up as a sixth name.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"hello", "link", "other-name", "read-only", "shared"}));
}

TEST_F(CodeSignerTest, EntitlementsGoIntoBothBlobsForExecutablesOnly)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>com.apple.security.app-sandbox</key>\n\t<true/>\n</dict>\n</plist>\n";
    const QString exe = copyFixture("macho/exe-x86_64-macos10.13", "hello");
    const QString dylib = copyFixture("macho/dylib-x86_64-macos10.13", "libDemo.dylib");
    auto settings = adhoc();
    settings.entitlements = xml;
    expectSigned(exe, settings);
    expectSigned(dylib, settings);
    const SignedItem signedExe = readItem(exe);
    ASSERT_TRUE(signedExe.primarySignature()->entitlements());
    // The XML is stored byte for byte as handed in, not written out again from the parsed plist,
    // so whitespace and key order survive.
    EXPECT_EQ(signedExe.primarySignature()->entitlements()->xml(), xml);
    EXPECT_TRUE(signedExe.primarySignature()->entitlementsDer());
    // The DER form of the entitlements sits in special slot 7, the highest one in use, so the
    // directory has to hold hashes for slots 1 to 7, including the ones with nothing bound.
    EXPECT_EQ(signedExe.primarySignature()->primary().directory.specialSlotHashes.size(), 7);
    EXPECT_TRUE(signedExe.verifyBlobs());
    EXPECT_EQ(signedExe.primarySignature()->primary().directory.execSegFlags.value_or(0), kx::codesign::execsegflags::kMainBinary);
    const SignedItem signedDylib = readItem(dylib);
    // The library keeps the XML blob but gets no DER one.
    EXPECT_TRUE(signedDylib.primarySignature()->entitlements());
    EXPECT_FALSE(signedDylib.primarySignature()->entitlementsDer());

    // Debugging and JIT entitlements show in a main executable's segment flags, not a library's.
    auto debuggable = adhoc();
    // The two keys set to true add two flags to the executable's main binary flag. The key set to
    // false is there as an entry whose mere presence must not be taken for a grant.
    debuggable.entitlements = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                         "\t<key>get-task-allow</key>\n\t<true/>\n"
                                         "\t<key>dynamic-codesigning</key>\n\t<true/>\n"
                                         "\t<key>run-unsigned-code</key>\n\t<false/>\n</dict>\n</plist>\n");
    expectSigned(exe, debuggable);
    expectSigned(dylib, debuggable);
    EXPECT_EQ(readItem(exe).primarySignature()->primary().directory.execSegFlags.value_or(0),
              kx::codesign::execsegflags::kMainBinary | kx::codesign::execsegflags::kAllowUnsigned | kx::codesign::execsegflags::kJit);
    // A missing field counts as 0 here, so the check accepts a library directory with no segment
    // flags at all.
    EXPECT_EQ(readItem(dylib).primarySignature()->primary().directory.execSegFlags.value_or(0), 0u);
    EXPECT_TRUE(readItem(exe).verifyBlobs());

    auto broken = adhoc();
    broken.entitlements = QByteArray("not a plist");
    // Force is on and the file is signed already, so the unreadable entitlements are the only
    // reason left to refuse.
    auto refused = CodeSigner(broken).sign(exe);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.startsWith("Failed to parse entitlements"));
}

TEST_F(CodeSignerTest, DiskImageSignatureSitsBeforeTheTrailerAndSurvivesAMove)
{
    const QString path = copyFixture("dmg/Plain.dmg", "Plain.dmg");
    // Taken before signing, because the trailer fills the last 512 bytes and the signature goes in
    // ahead of it. For a 10000 byte image it would start at 9488; with 3000 bytes of signature the
    // trailer follows at 12488 and the file ends at 13000.
    const qint64 unsignedSize = QFileInfo(path).size();
    expectSigned(path, developerId());
    SignedItem item = readItem(path);
    ASSERT_EQ(item.kind, SignedItem::Kind::DiskImage);
    ASSERT_TRUE(item.isSigned());
    EXPECT_EQ(item.trailer->signatureOffset(), std::uint64_t(unsignedSize - 512));
    EXPECT_EQ(item.trailer->signatureOffset() + item.trailer->signatureLength() + 512, std::uint64_t(QFileInfo(path).size()));
    EXPECT_EQ(item.formatText(), "disk image");
    EXPECT_EQ(item.primarySignature()->primary().directory.identifier, "Plain");
    EXPECT_TRUE(item.verifyBlobs());

    // Re-signing replaces the signature in place rather than stacking another.
    expectSigned(path, adhoc());
    item = readItem(path);
    // The offset is still computed from the unsigned size. A second signature placed behind the
    // first would start later than this.
    EXPECT_EQ(item.trailer->signatureOffset(), std::uint64_t(unsignedSize - 512));
    EXPECT_TRUE(item.verifyBlobs());

    QDir().mkpath(sandbox().path("Destination"));
    const QString moved = sandbox().path("Destination/Plain.dmg");
    // The signature is part of the image itself, so moving the file must not affect it.
    ASSERT_TRUE(QFile::rename(path, moved));
    EXPECT_TRUE(readItem(moved).verifyBlobs());
    flipByte(moved, 1030);
    EXPECT_FALSE(readItem(moved).verifyBlobs());
}

TEST_F(CodeSignerTest, OtherFilesKeepTheirSignatureInExtendedAttributes)
{
    const QString path = sandbox().path("run.sh");
    writeBytes(path, "#!/bin/sh\necho hello\n");
    expectSigned(path, adhoc());
    SignedItem item = readItem(path);
    ASSERT_EQ(item.kind, SignedItem::Kind::Generic);
    ASSERT_TRUE(item.isSigned());
    EXPECT_EQ(item.formatText(), "generic");
    // The extension is dropped for a script as well: run.sh becomes run.
    EXPECT_EQ(item.primarySignature()->primary().directory.identifier, "run");
    EXPECT_TRUE(item.verifyBlobs());
    writeBytes(path, "#!/bin/sh\necho changed\n");
    EXPECT_FALSE(readItem(path).verifyBlobs());
}

// The signer's attributes are the ones the validator reads: a generic file
// signed with entitlements and then again without keeps no stale blob, and
// both signatures validate.
TEST_F(CodeSignerTest, GenericSignatureAttributesRoundTripThroughTheValidator)
{
    const QString path = sandbox().path("run.sh");
    writeBytes(path, "#!/bin/sh\necho hello\n");
    auto withEntitlements = adhoc();
    withEntitlements.entitlements = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>com.apple.security.app-sandbox</key>\n\t<true/>\n</dict>\n</plist>\n");
    expectSigned(path, withEntitlements);
    // Asserted first, so that its absence after the second signing proves a removal and not that
    // it was never written.
    ASSERT_TRUE(kx::xattr::get(path, QLatin1String(kx::codesign::xattrnames::kEntitlements)));
    auto code = kx::codesign::StaticCode::createWithPath(path);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->kind(), kx::codesign::CodeKind::Generic);
    EXPECT_TRUE(code->validate(0).ok()) << code->validate(0).details.join('\n').toStdString();
    EXPECT_TRUE(code->signingInformation().entitlements);

    expectSigned(path, adhoc());
    EXPECT_FALSE(kx::xattr::get(path, QLatin1String(kx::codesign::xattrnames::kEntitlements)));
    // Created anew, since the object above was made from the file as it was under the earlier
    // signature.
    code = kx::codesign::StaticCode::createWithPath(path);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->validate(0).ok());
    EXPECT_FALSE(code->signingInformation().entitlements);
    // Two separate readers must arrive at the same hash of the CodeDirectory, or signer and
    // validator would name the same code differently.
    EXPECT_EQ(code->cdhash(), readItem(path).cdhash());
}

} // namespace

namespace {

// Files the writer must refuse rather than write into: no room for the new
// load command, and a signature that claims to start inside the commands.
// A digest the caller hands in for an external file serves only the very
// bytes it was made of: other bytes bound in that slot are hashed themselves.
TEST(SignatureBuilderTest, AHandedInDigestServesOnlyItsOwnBytes)
{
    using kx::codesign::SignatureBuilder;
    const QByteArray plist = "<plist>bound</plist>";
    const QByteArray code(8192, 'c');
    // As long as a SHA-256 digest but not the digest of the plist, so finding it in the slot shows
    // that the handed-in value was used without hashing.
    const QByteArray wrong(32, 'w');
    // Builds a signature with the plist bound in slot 1 and a digest offered for handedBytes, then
    // returns what the slot really holds. EXPECT_ macros are used because the ASSERT_ ones return
    // without a value, which a lambda returning QByteArray does not allow.
    const auto slotOneWith = [&](const QByteArray& handedBytes) {
        kx::codesign::SignatureParameters p;
        p.identifier = "t";
        p.externalFiles.insert(1, plist);
        p.externalSha256.insert(1, {handedBytes, wrong});
        auto blob = SignatureBuilder::build(p, code, std::uint64_t(code.size()));
        EXPECT_TRUE(blob);
        auto directory = kx::codesign::CodeDirectory::parse(
            blob->blob(kx::codesign::slotNumber(kx::codesign::SlotType::CodeDirectory)).value_or(QByteArray()));
        EXPECT_TRUE(directory);
        return directory ? directory->specialSlotHash(1) : QByteArray();
    };
    const QByteArray real = QCryptographicHash::hash(plist, QCryptographicHash::Sha256);
    // Equal bytes held elsewhere are not the bytes the digest was made of.
    EXPECT_EQ(slotOneWith(QByteArray(plist.constData(), plist.size())), real);
    EXPECT_EQ(slotOneWith("<plist>other</plist>"), real);
    // The bytes themselves: the digest is taken as handed in.
    EXPECT_EQ(slotOneWith(plist), wrong);
}

TEST(MachOSignatureWriterTest, RefusesFilesWithoutRoomOrWithOverlappingSignatures)
{
    using kx::codesign::MachOSignatureWriter;
    using kx::codesign::MachOSliceLayout;
    QByteArray unsignedSlice = signertest::readBytes(kxtest::fixture("macho/exe-x86_64-macos10.13"));
    auto layout = MachOSliceLayout::read(unsignedSlice);
    ASSERT_TRUE(layout);
    // Shows that the untouched file has room, so the refusal below can only come from the one byte
    // changed in between.
    ASSERT_TRUE(MachOSignatureWriter::prepare(unsignedSlice, *layout, 4096));
    // The new load command takes 16 bytes right after the existing ones. A nonzero byte at offset
    // 4 of that space means it is in use, and writing the command would destroy it.
    unsignedSlice[qsizetype(layout->loadCommandsEnd()) + 4] = 'x';
    auto noRoom = MachOSignatureWriter::prepare(unsignedSlice, *MachOSliceLayout::read(unsignedSlice), 4096);
    ASSERT_FALSE(noRoom);
    EXPECT_TRUE(noRoom.error().contains("header padding")) << noRoom.error().toStdString();

    QByteArray signedSlice = signertest::readBytes(kxtest::fixture("macho/exe-arm64-macos11.0"));
    layout = MachOSliceLayout::read(signedSlice);
    ASSERT_TRUE(layout && layout->hasSignature());
    // The data offset is 8 bytes into the signature command, after its type and size. Zero makes
    // the signature claim to start at the Mach-O header.
    qToLittleEndian<std::uint32_t>(0, signedSlice.data() + *layout->signatureCommandOffset + 8);
    // Offsets 40 and 48 in a 64-bit segment command are its file offset and file size. __LINKEDIT
    // now spans the whole slice, so the moved signature still lies inside it and the layout reader
    // accepts the file; the refusal is then the writer's own.
    qToLittleEndian<std::uint64_t>(0, signedSlice.data() + layout->linkedit->commandOffset + 40);
    qToLittleEndian<std::uint64_t>(layout->sliceSize, signedSlice.data() + layout->linkedit->commandOffset + 48);
    auto broken = MachOSliceLayout::read(signedSlice);
    ASSERT_TRUE(broken) << broken.error().toStdString();
    auto overlapping = MachOSignatureWriter::prepare(signedSlice, *broken, 64);
    ASSERT_FALSE(overlapping);
    EXPECT_EQ(overlapping.error(), "the existing signature overlaps the load commands");
}

} // namespace
