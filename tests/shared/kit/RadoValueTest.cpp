/*
 * Checks the bridge from Foundation-style objects to kx::Variant, the text made from such values,
 * and the reading of framework constants by name. The conversions run in a fixture that sets up
 * Foundation before each test. Where a message matters, a LogCapture is created before the call
 * and its lines are compared, because several failures return an ordinary looking nil, zero or
 * empty string and only the log tells them apart.
 */
#include "shared/bridge/Foundation.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/RadoValue.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace Tarnkit {
namespace {

using namespace kx::ns;

class ValueBridging : public ::testing::Test {
protected:
    void SetUp() override { Foundation::init(); }
};

TEST_F(ValueBridging, EmptyThingsGiveNothing)
{
    // A null pointer and an empty container are both nil at the top level. Containers that hold
    // something follow other rules, tested further down.
    EXPECT_TRUE(RadoValue(nullptr).isNil());
    EXPECT_TRUE(RadoValue(Dictionary::make()).isNil());
    EXPECT_TRUE(RadoValue(Array::make()).isNil());
}

TEST_F(ValueBridging, NumbersByTypeCode)
{
    // The kind tells only the width and the separate flag tells the sign, so both are checked.
    // 4000000000 is above the signed 32-bit limit of 2147483647 and still has kind Int32; its text
    // comes out right only if the unsigned flag is heeded. The char made from 200 wraps to 200 -
    // 256 = -56.
    const struct {
        Ref<Number> number;
        int kind;
        bool isUnsigned;
        QString text;
    } cases[] = {
        {Number::withBool(true), kx::Variant::Boolean, false, "True"},
        {Number::withChar(std::int8_t(200)), kx::Variant::Int32, false, "-56"},
        {Number::withShort(-3), kx::Variant::Int32, false, "-3"},
        {Number::withInt(7), kx::Variant::Int32, false, "7"},
        {Number::withLongLong(-1), kx::Variant::Int64, false, "-1"},
        {Number::withUnsignedShort(65535), kx::Variant::Int32, true, "65535"},
        {Number::withUnsignedInt(4000000000u), kx::Variant::Int32, true, "4000000000"},
        {Number::withUnsignedLongLong(~0ull), kx::Variant::Int64, true, "18446744073709551615"},
        {Number::withFloat(0.5f), kx::Variant::Single, false, "0.5"},
        {Number::withDouble(2.25), kx::Variant::Double, false, "2.25"},
    };
    for (const auto& c : cases) {
        const kx::Variant v = RadoValue(c.number);
        EXPECT_EQ(v.kind(), c.kind) << c.text.toStdString();
        EXPECT_EQ(v.isUnsigned(), c.isUnsigned) << c.text.toStdString();
        EXPECT_EQ(v.toString(), c.text);
    }
    kxtest::LogCapture log;
    // An unknown type code is logged, but the number still comes through.
    EXPECT_EQ(RadoValue(Number::withTypeCode('x', 9)).toUInt64(), 9u);
    EXPECT_EQ(log.lines, QStringList{"Tarnkit.RadoValue unknown NSNumber type: \"x\"."});
}

TEST_F(ValueBridging, StringsUrlsDataAndDates)
{
    EXPECT_EQ(RadoValue(String::make("Größe")).toString(), "Größe");
    // A file URL becomes a file item with a native path, its space unescaped, while a web URL
    // stays text and keeps its %20.
    const kx::Variant file = RadoValue(Url::fileURLWithPath("/tmp/a b/c.txt"));
    ASSERT_TRUE(file.isFileItem());
    EXPECT_EQ(file.toFileItem().nativePath(), "/tmp/a b/c.txt");
    EXPECT_EQ(RadoValue(Url::URLWithString("https://example.com/a%20b")).toString(), "https://example.com/a%20b");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const kx::Variant bytes = RadoValue(Data::make(QByteArray("\0\1\2", 3)));
    ASSERT_TRUE(bytes.isMemoryBlock());
    EXPECT_EQ(bytes.toMemoryBlock().toByteArray(), QByteArray("\0\1\2", 3));
}

TEST_F(ValueBridging, DatesReadInTheLocalZoneOfTheirMoment)
{
    // TZ belongs to the whole process, so its value is kept for the end of the test. A null array
    // means it was not set, which is restored by unsetenv and not by an empty value.
    const QByteArray saved = qgetenv("TZ");
    setenv("TZ", "Europe/Berlin", 1);
    // The C library takes up a changed TZ for certain only after tzset.
    tzset();
    const auto epoch = RadoValue(Date::withTimeIntervalSince1970(0)).toDate();
    ASSERT_TRUE(epoch);
    EXPECT_EQ(epoch->sqlDateTime(), "1970-01-01 01:00:00");
    // Noon GMT on either side of the change of 31 March 2024: 13:00 and 14:00.
    EXPECT_EQ(RadoValue(Date::withTimeIntervalSince1970(1711800000)).toDate()->sqlDateTime(), "2024-03-30 13:00:00");
    // The two moments are 172800 seconds apart, exactly two days, but the local clock moves on by
    // two days and one hour. The offset must therefore come from the date itself, +1 before the
    // change and +2 after it, and not from today's.
    EXPECT_EQ(RadoValue(Date::withTimeIntervalSince1970(1711972800)).toDate()->sqlDateTime(), "2024-04-01 14:00:00");
    if (saved.isNull())
        unsetenv("TZ");
    else
        setenv("TZ", saved.constData(), 1);
    tzset();
}

TEST_F(ValueBridging, DictionariesSkipNullsAndEmptyEntries)
{
    kxtest::LogCapture log;
    auto source = Dictionary::makeMutable();
    source->setObject(Array::make(), "emptyList");
    source->setObject(Null::null(), "null");
    // A key that starts with @ must be looked up like any other: this one gives its text "at", not
    // the number of entries.
    source->setObject(String::make("at"), "@count");
    source->setObject(String::make("v"), "text");
    auto inner = Dictionary::makeMutable();
    inner->setObject(Number::withBool(false), "flag");
    source->setObject(inner, "inner");
    const kx::Dictionary result = RadoValue(source).toDictionary();
    ASSERT_TRUE(result);
    // The order counts in this comparison: the remaining keys keep the order in which they were
    // set.
    EXPECT_EQ(result.keys(), (QList<kx::Variant>{"@count", "text", "inner"}));
    EXPECT_EQ(result.value("@count").toString(), "at");
    // False is a value, not an empty entry, so it stays and keeps its Boolean kind.
    EXPECT_EQ(result.value("inner").toDictionary().value("flag").kind(), kx::Variant::Boolean);
    EXPECT_TRUE(log.lines.isEmpty());

    // Only empty values: a dictionary without entries, not nothing.
    auto onlyEmpty = Dictionary::makeMutable();
    onlyEmpty->setObject(Array::make(), "a");
    const kx::Variant none = RadoValue(onlyEmpty);
    ASSERT_TRUE(none.isDictionary());
    EXPECT_EQ(none.toDictionary().count(), 0);
}

TEST_F(ValueBridging, ArraysOfDictionariesAndOfValues)
{
    auto d1 = Dictionary::make({{"k", String::make("1")}});
    // Three items go in and two come out: the string among the dictionaries is dropped, while the
    // empty dictionary, which would be nil on its own, stays as an empty one.
    const QList<kx::Variant> dictionaries =
        RadoValue(Array::make({d1, String::make("x"), Dictionary::make()})).toArray();
    ASSERT_EQ(dictionaries.size(), 2);
    EXPECT_TRUE(dictionaries[1].isDictionary());   // the empty one keeps its place
    EXPECT_EQ(dictionaries[1].toDictionary().count(), 0);

    // The null is left out and the items after it move up, so the number 5 is found at index 1.
    const QList<kx::Variant> values = RadoValue(Array::make({String::make("t"), Null::null(), Number::withInteger(5)})).toArray();
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].toString(), "t");
    EXPECT_EQ(values[1].kind(), kx::Variant::Int64);
}

TEST_F(ValueBridging, UnknownObjectsAreLogged)
{
    kxtest::LogCapture log;
    EXPECT_TRUE(RadoValue(Object::make()).isNil());
    ASSERT_EQ(log.lines.size(), 1);
    // Only the start of the message is compared, since more text follows the line break.
    EXPECT_TRUE(log.lines[0].startsWith(
        "Tarnkit.RadoValue unable to obtain that dataType as it's not supported at this time:NSObject\n"));
}

TEST(ValueText, StructuresBooleansAndPlainValues)
{
    using Foundation::NSMakePoint;
    using Foundation::NSMakeRect;
    EXPECT_EQ(stringValue(kx::Variant::fromObject(std::make_shared<Foundation::NSRect>(NSMakeRect(10, 20, 640, 480)))),
              "{{10 x 20} {640 x 480}}");
    EXPECT_EQ(stringValue(kx::Variant::fromObject(std::make_shared<Foundation::NSPoint>(NSMakePoint(3.5, 4)))), "{3.5 x 4}");
    // Booleans read YES and NO here, unlike the variant's own toString, which gives "True" for the
    // bridged number above.
    EXPECT_EQ(stringValue(true), "YES");
    EXPECT_EQ(stringValue(false), "NO");
    EXPECT_EQ(stringValue(kx::Variant()), "");
    EXPECT_EQ(stringValue(12), "12");
}

TEST(FrameworkConstants, ReadByName)
{
    kxtest::LogCapture log;
    EXPECT_EQ(CGFloatConstant("NSFontWeightBold"), 0.4);
    EXPECT_TRUE(log.lines.isEmpty());
    // A missing constant gives 0, which a real constant could also be, so the log line is what
    // shows the failure.
    EXPECT_EQ(CGFloatConstant("NSFontWeightNone"), 0);
    EXPECT_EQ(log.lines, QStringList{"Tarnkit.CGFloatConstant unable to get the constant value for \"NSFontWeightNone\"."});
    // Cleared so that the indexes below count from the constantString calls.
    log.lines.clear();
    EXPECT_EQ(constantString("kSecCodeInfoCertificates", "Security"), "certificates");
    EXPECT_EQ(constantString("kSecNone", "Security"), "");
    // QList::value gives an empty string when the line is absent, so the comparison fails instead
    // of reading past the end.
    EXPECT_EQ(log.lines.value(0),
              "Tarnkit.constantString unable to get the constant value as we couldn't find the key \"kSecNone\" in \"Security\".");
    EXPECT_EQ(constantPointer("x", "NoKit"), nullptr);
    // Being at index 1 also shows that the successful read of kSecCodeInfoCertificates logged
    // nothing.
    EXPECT_EQ(log.lines.value(1), "Tarnkit.constantPointer unable to get the constant value as we couldn't load the bundle.");
    // A number constant is never read as a string.
    EXPECT_EQ(constantString("NSFontWeightBold", "Cocoa"), "");
}

} // namespace
} // namespace Tarnkit
