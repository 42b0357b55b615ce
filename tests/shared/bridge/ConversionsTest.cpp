#include "shared/bridge/Foundation.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/bridge/FoundationStructures.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyListSerialization.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace Foundation {
namespace {

using kx::ns::Ref;

constexpr const char* kNested = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>inner</key>
	<dict><key>list</key><array><string>a</string></array></dict>
	<key>name</key>
	<string>Sample</string>
</dict>
</plist>
)";

TEST(FoundationConversions, TextBecomesAStringUpToAnyNul)
{
    EXPECT_EQ(NSString("")->value(), "");
    EXPECT_EQ(NSString(QString("ab") + QChar(0) + "cd")->value(), "ab");
    EXPECT_EQ(NSString("Größe 🙂")->value(), "Größe 🙂");
}

TEST(FoundationConversions, ParsesWithMutableContainersOnRequest)
{
    Ref<kx::ns::Error> error;
    EXPECT_EQ(NSDictionaryFromString(QByteArray(), true, 100, error), nullptr);
    EXPECT_EQ(error, nullptr);

    const auto mutableRoot = NSDictionaryFromString(QByteArray(kNested), true, 100, error);
    ASSERT_TRUE(mutableRoot);
    const auto* root = kx::ns::objectCast<kx::ns::Dictionary>(mutableRoot.get());
    const auto inner = kx::ns::refCast<kx::ns::Dictionary>(root->objectForKey("inner"));
    ASSERT_TRUE(inner && inner->isMutable());
    EXPECT_TRUE(kx::ns::refCast<kx::ns::Array>(inner->objectForKey("list"))->isMutable());
    EXPECT_TRUE(root->objectForKey("name")->isMutable());
    inner->setObject(NSString("v"), "added");   // accepted at depth

    const auto frozen = NSDictionaryFromString(QString::fromUtf8(kNested), false, 100, error);
    const auto frozenInner = kx::ns::refCast<kx::ns::Dictionary>(kx::ns::refCast<kx::ns::Dictionary>(frozen)->objectForKey("inner"));
    EXPECT_FALSE(frozenInner->isMutable());
    EXPECT_THROW(frozenInner->setObject(NSString("v"), "added"), kx::ns::Exception);
    EXPECT_EQ(error, nullptr);

    EXPECT_EQ(NSDictionaryFromString(QByteArray("not a plist"), false, 100, error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->localizedDescription().isEmpty());
}

TEST(FoundationConversions, ReadsBinaryWhateverFormatIsAsked)
{
    kxtest::Sandbox sandbox;
    const QString path = sandbox.path("b.plist");
    ASSERT_TRUE(kxtest::plistlib::write(path, "{'k': [1, True, 2.5]}", kxtest::plistlib::Format::Binary));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Ref<kx::ns::Error> error;
    const auto root = NSDictionaryFromString(file.readAll(), false, 100, error);
    ASSERT_TRUE(root) << (error ? error->localizedDescription().toStdString() : "");
    const auto list = kx::ns::refCast<kx::ns::Array>(kx::ns::refCast<kx::ns::Dictionary>(root)->objectForKey("k"));
    ASSERT_EQ(list->count(), 3u);
    EXPECT_TRUE(kx::ns::refCast<kx::ns::Number>(list->objectAtIndex(1))->isBoolean());
}

TEST(FoundationConversions, SerialisesXmlThatPlistlibReads)
{
    kxtest::Sandbox sandbox;
    Ref<kx::ns::Error> error;
    const auto root = NSDictionaryFromString(QByteArray(kNested), true, 100, error);
    const kx::MemoryBlock bytes = NSDictionaryToString(root.get(), 100, error);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes.toByteArray().startsWith("<?xml"));
    const QString path = sandbox.path("x.plist");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.toByteArray());
    out.close();
    const QJsonObject read = kxtest::plistlib::read(path).toObject();
    EXPECT_EQ(read["inner"]["list"][0].toString(), "a");
    EXPECT_EQ(read["name"].toString(), "Sample");

    // A dictionary holding an object no property list can hold.
    auto bad = kx::ns::Dictionary::makeMutable();
    bad->setObject(kx::ns::Object::make(), "x");
    EXPECT_FALSE(NSDictionaryToString(bad.get(), 100, error));
    ASSERT_TRUE(error);
}

TEST(FoundationConversions, NumbersByKind)
{
    kxtest::LogCapture log;
    EXPECT_TRUE(NSNumberFromRado(true)->isBoolean());
    EXPECT_EQ(NSNumberFromRado(QString("2.5"))->typeCode(), 'd');
    EXPECT_EQ(NSNumberFromRado(QString("2.5"))->doubleValue(), 2.5);
    EXPECT_EQ(NSNumberFromRado(QString("7"))->typeCode(), 'q');
    EXPECT_EQ(NSNumberFromRado(QString("7"))->integerValue(), 7);
    EXPECT_EQ(NSNumberFromRado(int(5))->integerValue(), 5);
    EXPECT_EQ(NSNumberFromRado(1.5f)->doubleValue(), 1.5);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(NSNumberFromRado(qint64(-9))->longLongValue(), -9);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], "Foundation.NSNumberFromRado -9 -9 3");
    EXPECT_EQ(NSNumberFromRado(quint64(~0ull))->unsignedLongLongValue(), ~0ull);

    log.lines.clear();
    EXPECT_THROW(NSNumberFromRado(kx::DateTime()), kx::UnsupportedFormatException);
    EXPECT_EQ(log.lines.value(0), "Foundation.NSNumberFromRado unknown data type 7");
    EXPECT_THROW(NSNumberFromRado(QList<kx::Variant>{1}), kx::UnsupportedFormatException);
}

TEST(FoundationConversions, FrameworkDictionariesBecomeImmutableDictionaries)
{
    kxtest::LogCapture log;
    EXPECT_EQ(NSDictionaryFromRado(kx::Dictionary(nullptr)), nullptr);
    EXPECT_EQ(log.lines.value(0), "Foundation.NSDictionaryFromRado nil dictionary.");
    EXPECT_EQ(NSDictionaryFromRado(kx::Dictionary())->count(), 0u);

    kx::Dictionary nested;
    nested.setValue("deep", true);
    kx::Dictionary source;
    source.setValue("b", false);
    source.setValue("s", "text");
    source.setValue("n", 3);
    source.setValue("d", nested);
    source.setValue("picture", kx::Variant::fromObject(std::make_shared<int>(1)));
    source.setValue("nothing", kx::Variant());
    source.setValue("size", kx::Variant::fromObject(std::make_shared<NSSize>(NSMakeSize(10, 20))));
    const auto result = NSDictionaryFromRado(source);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isMutable());
    EXPECT_EQ(result->keys(), (QStringList{"b", "s", "n", "d", "size"}));
    EXPECT_TRUE(kx::ns::refCast<kx::ns::Number>(result->objectForKey("b"))->isBoolean());
    EXPECT_EQ(result->objectForKey("s")->description(), "text");
    EXPECT_EQ(kx::ns::refCast<kx::ns::Number>(result->objectForKey("n"))->integerValue(), 3);
    const auto d = kx::ns::refCast<kx::ns::Dictionary>(result->objectForKey("d"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(kx::ns::refCast<kx::ns::Number>(d->objectForKey("deep"))->boolValue());
    EXPECT_EQ(result->objectForKey("size")->description(), "{10, 20}");
}

TEST(FoundationConversions, DatesKeepTheirInstantAcrossDaylightSaving)
{
    const QByteArray savedTZ = qgetenv("TZ");
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(NSDateFromRadoDate(kx::DateTime::fromFields(1970, 1, 1, 0, 0, 0, 0.0))->timeIntervalSince1970(), 0);
    EXPECT_EQ(NSDateFromRadoDate(kx::DateTime::fromFields(1970, 1, 1, 0, 0, 0, 2.0))->timeIntervalSince1970(), -7200);
    // Local wall-clock noon on either side of the change of 31 March 2024.
    const auto winter = kx::DateTime::fromFields(2024, 3, 30, 12, 0, 0);
    const auto summer = kx::DateTime::fromFields(2024, 4, 1, 12, 0, 0);
    EXPECT_EQ(NSDateFromRadoDate(winter)->timeIntervalSince1970(), 1711796400);   // 11:00 GMT
    EXPECT_EQ(NSDateFromRadoDate(summer)->timeIntervalSince1970(), 1711965600);   // 10:00 GMT
    if (savedTZ.isNull())
        unsetenv("TZ");
    else
        setenv("TZ", savedTZ.constData(), 1);
    tzset();
}

TEST(FoundationConversions, ObjectsForKeys)
{
    kxtest::LogCapture log;
    EXPECT_EQ(NSDictionaryWithObjectsForKeys({})->count(), 0u);
    const auto query = NSDictionaryWithObjectsForKeys({{NSString("idnt"), "class"}, {NSString("m_LimitAll"), "m_Limit"}});
    ASSERT_TRUE(query);
    EXPECT_EQ(query->keys(), (QStringList{"class", "m_Limit"}));
    EXPECT_EQ(query->objectForKey("class")->description(), "idnt");
    EXPECT_TRUE(log.lines.isEmpty());

    EXPECT_EQ(NSDictionary_withObjectsForKeys({{NSString("x"), "a"}, {nullptr, "b"}}), nullptr);
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_EQ(log.lines[0], "Foundation.NSDictionary_withObjectsForKeys failed");
    EXPECT_TRUE(log.lines[2].startsWith("item 1 key:b value:0"));
}

} // namespace
} // namespace Foundation
