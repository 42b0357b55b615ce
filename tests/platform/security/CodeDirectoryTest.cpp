// The embedded-signature model against ld64.lld's real ad-hoc signatures: each
// blob parses, writes back byte for byte, and its page hashes verify against
// the file until one byte of __TEXT changes. Broken signatures are refused
// with the reason that names the field.

#include "platform/security/CodeSignature.h"
#include "platform/security/CodeSignatureCheck.h"

#include "tests/platform/security/SignatureFixtures.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace kx::codesign;

const char* const kSignedFixtures[] = {
    "macho/exe-arm64-macos11.0", "macho/dylib-arm64-macos11.0", "macho/app-arm64-macos11.0",
    "macho/infoplist-arm64-macos11.0", "macho/exe-universal", "macho/dylib-universal",
    "macho/app-universal", "macho/infoplist-universal",
};

class LinkerSignature : public ::testing::TestWithParam<const char*> {};

TEST_P(LinkerSignature, ParsesRoundTripsAndVerifies)
{
    const sigtest::SignedSlice s = sigtest::arm64Slice(QString::fromLatin1(GetParam()));
    const QByteArray bytes = s.signature();
    auto signature = CodeSignature::parse(bytes);
    ASSERT_TRUE(signature) << signature.error().toStdString();

    // ld64.lld: one CodeDirectory, at offset 24 (index padded to 8), no slack.
    ASSERT_EQ(signature->superBlob().entries().size(), 1);
    EXPECT_EQ(signature->superBlob().serialize(8), bytes);
    const CodeSignature::Directory& d = signature->primary();
    const CodeDirectory& cd = d.directory;
    EXPECT_EQ(cd.version(), 0x20400u);
    EXPECT_EQ(cd.flags, cdflags::kAdhoc | cdflags::kLinkerSigned);
    EXPECT_EQ(cd.hashType, HashType::Sha256);
    EXPECT_EQ(cd.effectiveCodeLimit(), s.dataoff);
    EXPECT_TRUE(cd.specialSlotHashes.isEmpty());
    EXPECT_EQ(cd.execSegLimit.value_or(0), s.textFileSize);
    EXPECT_EQ(cd.execSegFlags.value_or(99), s.name.contains(QLatin1String("dylib")) ? 0u : execsegflags::kMainBinary);
    EXPECT_FALSE(cd.identifier.isEmpty());
    EXPECT_EQ(cd.serialize({16, 24}), d.blob);
    EXPECT_TRUE(signature->isAdhoc());
    EXPECT_FALSE(signature->requirements());
    EXPECT_FALSE(signature->cms());

    // The writer recomputes the same page hashes from the slice.
    CodeDirectory recomputed = cd;
    recomputed.computeCodeHashes(s.slice);
    EXPECT_EQ(recomputed.codeHashes, cd.codeHashes);

    auto valid = verifySignatureBlobs(*signature, s.slice, s.dataoff);
    EXPECT_TRUE(valid) << valid.error().toStdString();

    // One flipped byte in __TEXT's code breaks exactly its page.
    QByteArray modified = s.slice;
    const qsizetype flipAt = static_cast<qsizetype>(s.textFileSize) - 100;
    modified[flipAt] = static_cast<char>(modified[flipAt] ^ 0x01);
    auto broken = verifySignatureBlobs(*signature, modified, s.dataoff);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().toStdString(),
              QStringLiteral("CodeDirectory (sha256): code slot %1 (bytes %2…%3) does not match its hash")
                  .arg(flipAt / 4096).arg(flipAt / 4096 * 4096).arg(flipAt / 4096 * 4096 + 4095).toStdString());
    // And so does a byte of the load commands, which the pages cover too.
    modified = s.slice;
    modified[40] = static_cast<char>(modified[40] ^ 0x01);
    EXPECT_FALSE(verifySignatureBlobs(*signature, modified, s.dataoff));
    // A directory that does not end at the signature does not cover the file.
    auto wrongLimit = verifyCodePages(cd, s.slice, s.dataoff + 16);
    ASSERT_FALSE(wrongLimit);
    EXPECT_TRUE(wrongLimit.error().contains(QLatin1String("is not the signature's offset")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LinkerSignature, ::testing::ValuesIn(kSignedFixtures));

TEST(CodeDirectory, CdhashIsTheTruncatedHashOfTheBlobAsRead)
{
    const auto s = sigtest::arm64Slice(QStringLiteral("macho/exe-arm64-macos11.0"));
    auto signature = CodeSignature::parse(s.signature());
    ASSERT_TRUE(signature);
    const auto& d = signature->primary();
    EXPECT_EQ(d.cdhash(), sha256(d.blob).first(20));
    EXPECT_EQ(d.fullHash().size(), 32);
    EXPECT_EQ(&signature->strongest(), &d);
}

TEST(CodeDirectory, VersionFollowsTheFieldsPresent)
{
    CodeDirectory cd;
    cd.identifier = "com.example.tool";
    EXPECT_EQ(cd.version(), 0x20001u);
    cd.teamIdentifier = QByteArray("ABCDE12345");
    EXPECT_EQ(cd.version(), 0x20200u);
    cd.execSegBase = 0;
    EXPECT_EQ(cd.version(), 0x20400u);
    cd.runtime = 0x0B0000;
    EXPECT_EQ(cd.version(), 0x20500u);
    cd.setCodeLimit(std::uint64_t(1) << 33);
    EXPECT_EQ(cd.codeLimit, 0u);
    EXPECT_EQ(cd.effectiveCodeLimit(), std::uint64_t(1) << 33);

    // Every version writes its own header size and reads back equal.
    cd.setCodeLimit(5000);
    cd.codeHashes = {QByteArray(32, 'a'), QByteArray(32, 'b')};
    cd.setSpecialSlotHash(2, QByteArray(32, 'r'));
    cd.setSpecialSlotHash(5, QByteArray(32, 'e'));
    const QByteArray blob = cd.serialize();
    EXPECT_EQ(qFromBigEndian<std::uint32_t>(blob.constData() + 20), 96u);  // identOffset = header size
    auto back = CodeDirectory::parse(blob);
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_EQ(back->specialSlotHashes.size(), 5);
    EXPECT_EQ(back->specialSlotHash(1), QByteArray(32, '\0'));
    EXPECT_EQ(back->specialSlotHash(5), QByteArray(32, 'e'));
    EXPECT_EQ(back->teamIdentifier, cd.teamIdentifier);
    EXPECT_EQ(back->serialize(), blob);
}

// One field of lld's CodeDirectory changed: the reader names it.
struct Damage {
    const char* name;
    qsizetype offset;          // in the SuperBlob
    std::uint32_t value;       // written big-endian
    const char* message;
};

// Values standing for the CodeDirectory's length and the SuperBlob's end − 4.
constexpr std::uint32_t kCdLength = 0xFFFFFFFF;
constexpr std::uint32_t kSuperBlobEnd = 0xFFFFFFFE;

class DamagedSignature : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSignature, IsRefusedWithItsReason)
{
    const auto s = sigtest::arm64Slice(QStringLiteral("macho/exe-arm64-macos11.0"));
    QByteArray bytes = s.signature();
    const Damage& damage = GetParam();
    std::uint32_t value = damage.value;
    if (value == kCdLength)
        value = qFromBigEndian<std::uint32_t>(bytes.constData() + 28);
    else if (value == kSuperBlobEnd)
        value = static_cast<std::uint32_t>(bytes.size() - 4);
    qToBigEndian(value, bytes.data() + damage.offset);
    auto signature = CodeSignature::parse(bytes);
    ASSERT_FALSE(signature);
    EXPECT_TRUE(signature.error().contains(QLatin1String(damage.message))) << signature.error().toStdString();
}

// The CodeDirectory starts at 24 in lld's SuperBlob.
const Damage kDamages[] = {
    {"superblob magic", 0, 0xFADE0C01, "SuperBlob: magic 0xfade0c01 is not 0xfade0cc0"},
    {"superblob length", 4, 0x10000, "SuperBlob: length 65536 extends past"},
    {"superblob count", 8, 0x40000000, "SuperBlob: count 1073741824 exceeds the limit"},
    {"index inside itself", 16, 4, "offset 4 lies inside the index"},
    {"index past end", 16, kSuperBlobEnd, "+ 8 extends past the SuperBlob length"},
    {"cd length", 24 + 4, 0x1000, "blob length 4096 at offset 24 does not fit"},
    {"cd version", 24 + 8, 0x10000, "version 0x10000 is outside"},
    {"cd hash size", 24 + 36, 0x14020000 | 0x000C, "hashSize 20 does not match hashType 2"},
    {"cd hash type", 24 + 36, 0x20090000 | 0x000C, "hashType 9 is not supported"},
    {"cd code slots", 24 + 28, 100000, "100000 code-slot hashes at hashOffset"},
    {"cd special slots", 24 + 24, 3, "3 special-slot hashes before hashOffset"},
    {"cd ident inside header", 24 + 20, 12, "identOffset 12 lies inside the 88-byte header"},
    {"cd ident unterminated", 24 + 20, kCdLength, "is not NUL-terminated inside the blob"},
    {"cd ident past end", 24 + 20, 0x100000, "identifier (0 bytes at offset 1048576) extends past the end"},
    {"cd scatter", 24 + 44, 64, "scatter vectors are not supported"},
    {"no slot 0", 12, 0x1000, "there is no CodeDirectory in slot 0"},
};

INSTANTIATE_TEST_SUITE_P(Fields, DamagedSignature, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// An ad-hoc signature as codesign makes it from lld's: the directory binds
// the empty requirement set (slot 2), and the CMS wrapper is empty.
struct AdhocSignature {
    sigtest::SignedSlice slice;
    CodeDirectory cd;
    SuperBlob superBlob;
};

AdhocSignature makeAdhoc(const std::function<void(CodeDirectory&, SuperBlob&)>& edit = {})
{
    AdhocSignature a{sigtest::arm64Slice(QStringLiteral("macho/exe-arm64-macos11.0")), {}, {}};
    a.cd = CodeSignature::parse(a.slice.signature())->primary().directory;
    a.cd.flags = cdflags::kAdhoc;
    const QByteArray requirements = RequirementSet().serialize();
    a.cd.setSpecialSlotHash(2, sha256(requirements));
    a.superBlob.setBlob(0x10000, wrapBlob({}));
    a.superBlob.setBlob(2, requirements);
    if (edit)
        edit(a.cd, a.superBlob);
    a.superBlob.setBlob(0, a.cd.serialize());
    return a;
}

TEST(SpecialSlots, BindTheirBlobsAndFiles)
{
    const AdhocSignature good = makeAdhoc();
    const QByteArray written = good.superBlob.serialize();
    // Slots ascending whatever the order of setBlob.
    auto signature = CodeSignature::parse(written);
    ASSERT_TRUE(signature) << signature.error().toStdString();
    EXPECT_EQ(signature->superBlob().entries().at(0).slot, 0u);
    EXPECT_EQ(signature->superBlob().entries().at(1).slot, 2u);
    EXPECT_EQ(qFromBigEndian<std::uint32_t>(written.constData() + 16), 36u);  // packed after the index
    ASSERT_TRUE(signature->requirements());
    EXPECT_TRUE(signature->requirements()->isEmpty());
    ASSERT_TRUE(signature->cms());
    EXPECT_TRUE(signature->cms()->isEmpty());
    EXPECT_TRUE(verifySignatureBlobs(*signature, good.slice.slice, good.slice.dataoff));

    struct Case {
        const char* what;
        std::function<void(CodeDirectory&, SuperBlob&)> edit;
        QHash<std::uint32_t, QByteArray> files;
        const char* message;   // empty: valid
    };
    const QByteArray plist = "<plist/>";
    const Case cases[] = {
        {"requirements unbound", [](CodeDirectory& cd, SuperBlob&) { cd.specialSlotHashes.clear(); }, {},
         "special slot 2 (Requirements) is present but not bound"},
        {"requirements changed", [](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(2, QByteArray(32, 'x')); }, {},
         "special slot 2 (Requirements) does not match its hash"},
        {"entitlements bound but missing", [](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(5, QByteArray(32, 'x')); }, {},
         "special slot 5 (Entitlements) is bound but there is nothing to compare"},
        {"Info.plist bound and given", [plist](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(1, sha256(plist)); }, {{1, plist}}, ""},
        {"Info.plist bound and changed", [plist](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(1, sha256(plist)); },
         {{1, plist + " "}}, "special slot 1 (Info.plist) does not match its hash"},
        {"Info.plist bound, absent", [plist](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(1, sha256(plist)); }, {},
         "special slot 1 (Info.plist) is bound but there is nothing to compare"},
        {"Info.plist not bound", {}, {{1, plist}}, ""},
        {"CodeResources bound and changed", [](CodeDirectory& cd, SuperBlob&) { cd.setSpecialSlotHash(3, sha256("seal")); },
         {{3, "seal2"}}, "special slot 3 (CodeResources) does not match its hash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AdhocSignature a = makeAdhoc(c.edit);
        auto parsed = CodeSignature::parse(a.superBlob.serialize());
        ASSERT_TRUE(parsed) << parsed.error().toStdString();
        auto result = verifySignatureBlobs(*parsed, a.slice.slice, a.slice.dataoff, c.files);
        if (*c.message) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().toStdString(), std::string("CodeDirectory (sha256): ") + c.message);
        } else {
            EXPECT_TRUE(result) << result.error().toStdString();
        }
    }
}

TEST(SpecialSlots, EveryDirectoryIsCheckedAndTheStrongestIsReported)
{
    const AdhocSignature a = makeAdhoc();
    CodeDirectory legacy = a.cd;
    legacy.hashType = HashType::Sha1;
    legacy.specialSlotHashes.clear();
    legacy.setSpecialSlotHash(2, sha1(RequirementSet().serialize()));
    legacy.computeCodeHashes(a.slice.slice);
    SuperBlob dual = a.superBlob;
    dual.setBlob(0, legacy.serialize());
    dual.setBlob(0x1000, a.cd.serialize());
    auto signature = CodeSignature::parse(dual.serialize());
    ASSERT_TRUE(signature) << signature.error().toStdString();
    ASSERT_EQ(signature->codeDirectories().size(), 2);
    EXPECT_EQ(signature->primary().directory.hashType, HashType::Sha1);
    EXPECT_EQ(signature->strongest().slot, 0x1000u);
    EXPECT_TRUE(verifySignatureBlobs(*signature, a.slice.slice, a.slice.dataoff));

    QByteArray modified = a.slice.slice;
    modified[100] = static_cast<char>(modified[100] ^ 0x40);
    auto broken = verifySignatureBlobs(*signature, modified, a.slice.dataoff);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().startsWith(QLatin1String("CodeDirectory (sha1): code slot 0"))) << broken.error().toStdString();
}

TEST(SuperBlob, WrapperAndUnknownSlotsSurviveARewrite)
{
    SuperBlob blob;
    blob.setBlob(0x10000, wrapBlob("cms-bytes"));
    blob.setBlob(0x4242, QByteArray::fromHex("1234567800000009") + "x");
    const QByteArray bytes = blob.serialize();
    auto back = SuperBlob::parse(bytes + QByteArray(64, '\0'));   // slack after it is ignored
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_EQ(back->serialize(), bytes);
    EXPECT_EQ(back->entries().at(0).slotType(), SlotType::Unknown);
    EXPECT_EQ(back->entries().at(1).magic(), BlobMagic::BlobWrapper);
    EXPECT_EQ(*unwrapBlob(*back->blob(0x10000)), QByteArray("cms-bytes"));
    EXPECT_EQ(codeDirectoryFlagNames(0x20002), QStringLiteral("adhoc,linker-signed"));
    EXPECT_EQ(codeDirectoryFlagNames(0), QStringLiteral("none"));
}

} // namespace
