#include "shared/bridge/Bundle.h"
#include "shared/bridge/DateComponentsFormatter.h"
#include "shared/kit/FoundationBundles.h"
#include "shared/kit/AppKit.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/foundation/String.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace Foundation {
namespace {

void writeApp(const QString& bundle, const QByteArray& keys)
{
    QDir().mkpath(bundle + "/Contents/MacOS");
    QFile plist(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys + "</dict></plist>\n");
}

class FoundationBundles : public kxtest::SandboxTest {};

TEST_F(FoundationBundles, ExportedConstants)
{
    kxtest::LogCapture log;
    EXPECT_EQ(NSBundleConstantAsPointer("kSecClass", "NoSuchKit"), nullptr);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0],
              "Foundation.NSBundleConstantAsPointer unable to get the constant value as we couldn't load the bundle.");
    EXPECT_EQ(NSBundleConstantAsPointer("kSecNoSuchSymbol", "Security"), nullptr);
    EXPECT_EQ(log.lines.size(), 1);
    const void* pointer = NSBundleConstantAsPointer("kSecCodeInfoCertificates", "Security");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ((*static_cast<kx::ns::String* const*>(pointer))->value(), "certificates");
}

TEST_F(FoundationBundles, FindsInstalledApplicationsAndTheirVersions)
{
    AppKit::init();
    writeApp(sandbox().root() + "/Applications/Canvas.app",
             "<key>CFBundleIdentifier</key><string>com.example.canvas</string>"
             "<key>CFBundleShortVersionString</key><string>2.3</string>"
             "<key>CFBundleVersion</key><string>120</string>");
    writeApp(sandbox().root() + "/Applications/Old.app",
             "<key>CFBundleIdentifier</key><string>com.example.old</string>"
             "<key>CFBundleShortVersionString</key><string>1.0</string>");
    EXPECT_EQ(NSBundle_withBundleIdentifier("com.example.none"), nullptr);
    const auto canvas = NSBundle_withBundleIdentifier("com.example.canvas");
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->bundlePath(), sandbox().root() + "/Applications/Canvas.app");
    EXPECT_EQ(NSBundle_bundleStringVersion(canvas.get()), "2.3 (120)");
    EXPECT_EQ(NSBundle_bundleStringVersion(NSBundle_withBundleIdentifier("com.example.old").get()), "1.0 ()");
}

// Where each layout keeps its Info.plist, resources and executable.
TEST_F(FoundationBundles, ApplicationFrameworkAndFlatLayouts)
{
    const QString plist = "<key>CFBundleIdentifier</key><string>com.example.%1</string>"
                          "<key>CFBundleExecutable</key><string>%1</string>";
    const QString app = sandbox().path("Tool.app");
    writeApp(app, plist.arg("app").toUtf8());
    // A versioned framework reaches its Info.plist through the Resources link.
    const QString framework = sandbox().path("Kit.framework");
    QDir().mkpath(framework + "/Versions/A/Resources");
    QFile info(framework + "/Versions/A/Resources/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(("<plist version=\"1.0\"><dict>" + plist.arg("kit") + "</dict></plist>").toUtf8());
    info.close();
    QFile::link("A", framework + "/Versions/Current");
    QFile::link("Versions/Current/Resources", framework + "/Resources");
    const QString flat = sandbox().path("Flat.bundle");
    QDir().mkpath(flat);
    QFile flatInfo(flat + "/Info.plist");
    ASSERT_TRUE(flatInfo.open(QIODevice::WriteOnly));
    flatInfo.write(("<plist version=\"1.0\"><dict>" + plist.arg("flat") + "</dict></plist>").toUtf8());
    flatInfo.close();

    const struct {
        QString path, identifier, resources, executable;
    } cases[] = {
        {app, "com.example.app", app + "/Contents/Resources", app + "/Contents/MacOS/app"},
        {framework, "com.example.kit", framework + "/Resources", framework + "/kit"},
        {flat, "com.example.flat", flat, flat + "/flat"},
    };
    for (const auto& c : cases) {
        const auto bundle = Bundle::bundleWithPath(c.path);
        ASSERT_TRUE(bundle) << c.path.toStdString();
        EXPECT_EQ(bundle->bundleIdentifier(), c.identifier);
        EXPECT_EQ(bundle->resourcePath(), c.resources);
        EXPECT_EQ(bundle->executablePath(), c.executable);
    }
}

TEST(DurationText, StylesAndPhrases)
{
    const struct {
        double seconds;
        int style;
        bool about, remaining;
        const char* expected;
    } cases[] = {
        {5400, 1, false, false, "1h 30m"},
        {90061, 1, false, false, "1d 1h 1m 1s"},
        {0, 1, false, false, "0s"},
        {59.9, 1, false, false, "59s"},
        {5400, 3, false, false, "1 hour, 30 minutes"},
        {3661, 2, false, false, "1 hr, 1 min, 1 sec"},
        {3661, 0, false, false, "1:01:01"},
        {65, 0, false, false, "1:05"},
        {5400, 5, false, false, "1hr 30min"},
        {1209600 + 86400, 1, false, false, "2w 1d"},
        {120, 4, false, false, "two minutes"},
        {600, 1, true, true, "About 10m remaining"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSDateComponentsFormatter_localizedStringFromSeconds(c.seconds, c.style, c.about, c.remaining), c.expected)
            << c.seconds << " style " << c.style;
    }
}

} // namespace
} // namespace Foundation

#include "shared/bridge/ByteCountFormatter.h"

namespace Foundation {
namespace {

TEST(ByteCountText, DecimalAndBinaryUnits)
{
    const struct {
        std::int64_t bytes;
        int style;
        const char* expected;
    } cases[] = {
        {0, 1, "Zero KB"},          {1, 1, "1 byte"},         {999, 1, "999 bytes"},
        {12345, 1, "12 KB"},        {1500000, 1, "1.5 MB"},   {17179869184, 1, "17.18 GB"},
        {16000000000, 1, "16 GB"},  {2048, 3, "2 KB"},        {1073741824, 3, "1 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSByteCountFormatter_stringFromByteCount(c.bytes, c.style), c.expected) << c.bytes;
}

} // namespace
} // namespace Foundation
