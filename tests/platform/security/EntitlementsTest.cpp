// Entitlements blobs: the XML text is kept byte for byte; the DER form has the
// encoding the system reads, sorted keys, and no form for data, dates, reals.

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/Entitlements.h"

#include <gtest/gtest.h>

namespace {

using namespace kx::codesign;
using namespace kx;

TEST(Entitlements, XmlTextIsKeptAsWritten)
{
    // Odd spacing on purpose: a re-serialisation would change the hash of slot 5.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>com.apple.security.app-sandbox</key>   <true/></dict></plist>\n";
    auto made = Entitlements::fromXml(xml);
    ASSERT_TRUE(made) << made.error().toStdString();
    const QByteArray blob = made->serialize();
    EXPECT_EQ(blob.left(8), QByteArray::fromHex("fade7171") + QByteArray::fromHex("000000") + char(8 + xml.size()));
    auto back = Entitlements::parse(blob);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->xml(), xml);
    EXPECT_TRUE(back->plist()->containsKey(QStringLiteral("com.apple.security.app-sandbox")));

    EXPECT_FALSE(Entitlements::fromXml("<plist version=\"1.0\"><array/></plist>"));
    EXPECT_FALSE(Entitlements::parse(QByteArray::fromHex("fade71710000000a") + "<p"));
}

// Text read before is not parsed again; anything else is, whatever came before it.
TEST(Entitlements, OnlyTheSameTextPassesAgainUnread)
{
    const QByteArray good = "<plist version=\"1.0\"><dict><key>a</key><true/></dict></plist>";
    const struct {
        QByteArray xml;
        bool read;
    } cases[] = {
        {good, true},
        {good, true},
        {good.left(good.size() - 1), false},
        {good + "x", false},
        {"<plist version=\"1.0\"><array/></plist>", false},
        {QByteArray(), false},
        {good, true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(Entitlements::fromXml(c.xml)), c.read) << c.xml.constData();
}

TEST(EntitlementsDer, EncodesTheSystemForm)
{
    EXPECT_EQ(*EntitlementsDer::encode(ns::Dictionary::make().get()), QByteArray::fromHex("7005020101b000"));

    auto dictionary = ns::Dictionary::make({
        {QStringLiteral("com.apple.security.get-task-allow"), ns::Number::withBool(true)},
        {QStringLiteral("b"), ns::Number::withInteger(-129)},
        {QStringLiteral("a"), ns::Array::make({ns::String::make(QStringLiteral("x")), ns::Number::withInteger(128)})},
    });
    auto der = EntitlementsDer::encode(dictionary.get());
    ASSERT_TRUE(der) << der.error().toStdString();
    // Keys sorted by bytes: "a", "b", "com…"; -129 = ff7f, 128 = 0080.
    const QByteArray expected = QByteArray::fromHex(
        "7044020101b03f"
        "300c" "0c0161" "3007" "0c0178" "02020080"
        "3007" "0c0162" "0202ff7f"
        "3026" "0c21") + "com.apple.security.get-task-allow" + QByteArray::fromHex("0101ff");
    EXPECT_EQ(der->toHex().toStdString(), expected.toHex().toStdString());

    auto made = EntitlementsDer::fromPlist(dictionary.get());
    ASSERT_TRUE(made);
    auto back = EntitlementsDer::parse(made->serialize());
    ASSERT_TRUE(back) << back.error().toStdString();
    auto decoded = back->plist();
    EXPECT_TRUE(decoded->objectForKey(QStringLiteral("com.apple.security.get-task-allow")).get()->isEqual(ns::Number::withBool(true).get()));
    EXPECT_EQ(ns::refCast<ns::Number>(decoded->objectForKey(QStringLiteral("b")))->integerValue(), -129);
    EXPECT_EQ(ns::refCast<ns::Array>(decoded->objectForKey(QStringLiteral("a")))->count(), 2u);
    EXPECT_TRUE(ns::refCast<ns::Number>(decoded->objectForKey(QStringLiteral("com.apple.security.get-task-allow")))->isBoolean());

    // A universal SET at the top is read too.
    QByteArray set = QByteArray::fromHex("7005020101b000");
    set[0] = '\x31';
    EXPECT_TRUE(EntitlementsDer::decode(set));
}

TEST(EntitlementsDer, RefusesWhatHasNoForm)
{
    const struct {
        ns::Ref<ns::Object> value;
        const char* message;
    } cases[] = {
        {ns::Data::make("x"), "DER entitlements: k → a value of class NSData has no DER entitlements form"},
        {ns::Number::withDouble(1.5), "DER entitlements: k → a real number has no DER entitlements form"},
    };
    for (const auto& c : cases) {
        auto result = EntitlementsDer::encode(ns::Dictionary::make({{QStringLiteral("k"), c.value}}).get());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().toStdString(), c.message);
    }
    const struct {
        const char* hex;
        const char* message;
    } broken[] = {
        {"7005020102b000", "the version is not INTEGER 1"},
        {"7006020101b000", "extends past its container"},
        {"7005020101b10000", "bytes follow the top-level element"},
        {"7007020101b0020500", "a dictionary entry has tag 0x05, not SEQUENCE"},
        {"700e020101b00930070c000101ff0c00", "a dictionary entry holds more than"},
        {"7006020101b00130", "cut short"},
        {"7084ffffffff", "extends past its container"},
        {"7080", "DER length form 0x80"},
    };
    for (const auto& b : broken) {
        auto result = EntitlementsDer::decode(QByteArray::fromHex(b.hex));
        ASSERT_FALSE(result) << b.hex;
        EXPECT_TRUE(result.error().contains(QLatin1String(b.message))) << b.hex << ": " << result.error().toStdString();
    }
}

TEST(Entitlements, SegmentFlagsCountOnlyBooleanTrue)
{
    const struct {
        const char* key;
        std::uint64_t flag;
    } cases[] = {
        {"get-task-allow", execsegflags::kAllowUnsigned},
        {"run-unsigned-code", execsegflags::kAllowUnsigned},
        {"com.apple.private.cs.debugger", execsegflags::kDebugger},
        {"dynamic-codesigning", execsegflags::kJit},
        {"com.apple.private.skip-library-validation", execsegflags::kSkipLibraryValidation},
        {"com.apple.private.amfi.can-load-cdhash", execsegflags::kCanLoadCdHash},
        {"com.apple.private.amfi.can-execute-cdhash", execsegflags::kCanExecCdHash},
    };
    for (const auto& c : cases) {
        auto yes = ns::Dictionary::makeMutable();
        yes->setObject(ns::Number::withBool(true), QString::fromLatin1(c.key));
        EXPECT_EQ(executableSegmentFlags(yes.get()), c.flag) << c.key;
        // Not the Boolean true: a false, a 1 or a text ask for nothing.
        for (ns::Ref<ns::Object> other : {ns::Ref<ns::Object>(ns::Number::withBool(false)), ns::Ref<ns::Object>(ns::Number::withInt(1)),
                                          ns::Ref<ns::Object>(ns::String::make(QStringLiteral("true")))}) {
            auto no = ns::Dictionary::makeMutable();
            no->setObject(other, QString::fromLatin1(c.key));
            EXPECT_EQ(executableSegmentFlags(no.get()), 0u) << c.key;
        }
    }
    EXPECT_EQ(executableSegmentFlags(nullptr), 0u);
}

} // namespace
