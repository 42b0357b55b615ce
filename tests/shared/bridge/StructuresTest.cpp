#include "shared/bridge/FileManager.h"
#include "shared/bridge/Foundation.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/ProcessInfo.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

namespace Foundation {
namespace {

TEST(FoundationStructures, MakesStructuresFieldByField)
{
    EXPECT_EQ(NSMakeSize(640, 480), (NSSize{640, 480}));
    EXPECT_EQ(NSMakePoint(3.5, 4), (NSPoint{3.5, 4}));
    const NSRect rect = NSMakeRect(10, 20, 640, 480);
    EXPECT_EQ(rect.origin, (NSPoint{10, 20}));
    EXPECT_EQ(rect.size, (NSSize{640, 480}));
    // Laid out as Cocoa's: doubles in field order, nothing between them.
    static_assert(sizeof(NSRect) == 4 * sizeof(double));
    static_assert(sizeof(NSEdgeInsets) == 4 * sizeof(double));
    static_assert(sizeof(NSOperatingSystemVersion) == 3 * sizeof(std::int64_t));
}

TEST(FoundationStructures, ReadsVersionsFromText)
{
    const struct {
        const char* text;
        NSOperatingSystemVersion expected;
    } cases[] = {
        {"10.15.7", {10, 15, 7}}, {"10.15", {10, 15, 0}}, {"11.2.3.4", {11, 2, 3}},
        {"", {0, 0, 0}},          {"14", {14, 0, 0}},     {"12.6b2.1x", {12, 6, 1}},
        {"x.3", {0, 3, 0}},       {"13.4.", {13, 4, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSMakeOperatingSystemVersionFromString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(FoundationStructures, WritesAndReadsRectanglesAsText)
{
    EXPECT_EQ(NSStringFromRect(NSMakeRect(0, 0, 700, 450)), QStringLiteral("{{0, 0}, {700, 450}}"));
    EXPECT_EQ(NSStringFromRect(NSMakeRect(-2, 1.5, 0.25, 3)), QStringLiteral("{{-2, 1.5}, {0.25, 3}}"));
    const struct {
        const char* text;
        NSRect expected;
    } cases[] = {
        {"{{0, 0}, {700, 450}}", NSMakeRect(0, 0, 700, 450)},
        {"{{-2, 1.5}, {0.25, 3}}", NSMakeRect(-2, 1.5, 0.25, 3)},
        {"{{10, 20}, {30}}", NSMakeRect(10, 20, 30, 0)},   // a missing number reads 0
        {"{1e2,2,3,4}", NSMakeRect(100, 2, 3, 4)},
        {"junk", NSMakeRect(0, 0, 0, 0)},
        {"", NSMakeRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSRectFromString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(FoundationStructures, ComparesVersionsAsSixDigitNumbers)
{
    EXPECT_EQ(versionNumber(10, 15, 7), 101507);
    EXPECT_EQ(versionNumber(26, 0, 0), 260000);
    EXPECT_EQ(versionNumber(10, 9, 100), 100900);   // a part of 100 keeps its last two digits
    EXPECT_TRUE(NSOperatingSystemIsAtLeastVersion({11, 0, 0}, 10, 15, 7));
    EXPECT_TRUE(NSOperatingSystemIsAtLeastVersion({10, 15, 7}, 10, 15, 7));
    EXPECT_FALSE(NSOperatingSystemIsAtLeastVersion({10, 9, 5}, 10, 10, 0));
    EXPECT_FALSE(NSOperatingSystemIsAtLeastVersion({10, 15, 100}, 10, 15, 1));
}

class FoundationModule : public kxtest::SandboxTest {};

TEST_F(FoundationModule, InitFillsItsClassesAndTheStandardDefaults)
{
    // What init fills stays filled for the process: "nil before" holds only
    // in a process of its own, whichever tests ran before this one.
    if (kxtest::ranAgainWith({}))
        return;
    EXPECT_EQ(NSNumberClass(), nullptr);
    EXPECT_EQ(NSUserDefaults_standard(), nullptr);
    init();
    EXPECT_EQ(NSNumberClass(), kx::ns::Class::NSNumber());
    EXPECT_EQ(NSMutableArrayClass(), kx::ns::Class::NSMutableArray());
    EXPECT_EQ(NSURLClass(), kx::ns::Class::NSURL());
    EXPECT_EQ(NSNullClass(), kx::ns::Class::NSNull());
    EXPECT_EQ(NSMutableDictionaryClass(), kx::ns::Class::NSMutableDictionary());
    ASSERT_NE(NSUserDefaults_standard(), nullptr);
    EXPECT_EQ(NSUserDefaults_standard(), &kx::ns::UserDefaults::standard());
}

TEST_F(FoundationModule, ReadOnceClassesAndSharedObjects)
{
    EXPECT_EQ(NSDictionaryClass(), kx::ns::Class::NSDictionary());
    EXPECT_EQ(NSStringClass(), kx::ns::Class::NSString());
    EXPECT_EQ(NSBooleanClass(), nullptr);   // no class of that name here
    EXPECT_EQ(NSKeyedArchiverClass(), nullptr);
    EXPECT_EQ(NSBundleClass()->name(), "NSBundle");
    EXPECT_EQ(NSFileManagerDefaultManager(), NSFileManagerDefaultManager());
    EXPECT_EQ(NSProcessInfoCurrent(), NSProcessInfoCurrent());
    EXPECT_EQ(NSNotificationCenterDefaultCenter()->className(), "NSNotificationCenter");
    EXPECT_EQ(NSUIntegerMax, ~std::uint64_t(0));
}

TEST_F(FoundationModule, ProcessInfoReportsTheEmulatedSystem)
{
    sandbox().setMacOSVersion("10.13.6");
    EXPECT_EQ(NSProcessInfoCurrent()->operatingSystemVersion(), (NSOperatingSystemVersion{10, 13, 6}));
    EXPECT_TRUE(NSProcessInfoCurrent()->operatingSystemVersionString().startsWith("Version 10.13.6"));
    sandbox().setMacOSVersion("26.0");
    EXPECT_EQ(NSProcessInfoCurrent()->operatingSystemVersion(), (NSOperatingSystemVersion{26, 0, 0}));
    EXPECT_NE(NSProcessInfoCurrent()->startDate(), nullptr);
}

TEST_F(FoundationModule, FileManagerFindsAndMakesFolders)
{
    const auto urls = NSFileManagerDefaultManager()->URLsForDirectory(FileManager::NSCachesDirectory, FileManager::NSUserDomainMask);
    ASSERT_EQ(urls->count(), 1u);
    const auto* caches = kx::ns::objectCast<const kx::ns::Url>(urls->objectAtIndex(0).get());
    EXPECT_EQ(caches->path(), sandbox().home() + "/Library/Caches");

    const auto deep = kx::ns::Url::fileURLWithPath(sandbox().path("a/b/c"), true);
    kx::ns::Ref<kx::ns::Error> error;
    EXPECT_FALSE(FileManager::defaultManager()->createDirectoryAtURL(deep.get(), false, &error));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->localizedDescription().isEmpty());
    EXPECT_TRUE(FileManager::defaultManager()->createDirectoryAtURL(deep.get(), true, nullptr));
    EXPECT_TRUE(FileManager::checkResourceIsReachable(deep.get()));
}

} // namespace
} // namespace Foundation
