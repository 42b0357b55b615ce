/*
 * Stages a small application bundle in a sandbox and checks what the kit reports about the running
 * program: names, versions, signature, folders, start-up switches and architecture. The fixture
 * writes the Info.plist first, then points the main bundle and the shared application object at
 * the staged executable, and the info functions read from those. Much of the state is
 * process-wide, such as the signature providers, misCodeSigned, the console switch and the system
 * version flags, so tests put back what they change. The start-up tests call initWithArguments()
 * after arranging the system version and the stored defaults, because it reads them at that
 * moment.
 */
#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NativeApplication.h"
#include "shared/kit/NativeRunningApplication.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace Tarnkit {
namespace {

// A staged program: <scratch>/Example.app/Contents/MacOS/Example beside its Info.plist.
class Application : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        bundle = sandbox().path("Example.app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        // The program's own support folder is made beneath this one when it is opened; the test
        // for refused folders puts a file in its place.
        QDir().mkpath(sandbox().home() + "/Library/Application Support");
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The bundle name carries a ".debug" suffix on purpose: infoLocalizedAppName() is expected
        // to return "Example". There is no key for a product address, which gives the empty case.
        plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.app</string>
<key>CFBundleName</key><string>Example.debug</string>
<key>CFBundleShortVersionString</key><string>4.2.1</string>
<key>CFBundleVersion</key><string>117</string>
<key>TWKXPublisherName</key><string>Example Ltd</string>
<key>TWKXPublisherURL</key><string>https://example.com</string>
<key>TWKXPublisherSupportEmail</key><string>help@example.com</string>
<key>NSHumanReadableCopyright</key><string>© 2026 Example Ltd</string>
</dict></plist>
)");
        // Closing writes out the buffered text, so the file is complete before anything reads the
        // bundle.
        plist.close();
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
        // The object is shared by the whole process and is replaced as a whole. Its version
        // numbers repeat those of the plist, 4.2.1 and build 117.
        application() = ApplicationObject{"4.2.1", 4, 2, 1, 117, kx::FileItem(bundle + "/Contents/MacOS/Example")};
    }
    void TearDown() override
    {
        // The providers outlive the test and may capture its local variables by reference, so they
        // are dropped here. misCodeSigned goes back to 0 so that the next test asks for the
        // signature again instead of using this test's answer.
        setSelfSignatureProvider({});
        setCertificateDescriber({});
        misCodeSigned = 0;
        kxtest::SandboxTest::TearDown();
    }
    QString bundle;
};

TEST_F(Application, NamesVersionsAndInfoKeys)
{
    EXPECT_EQ(infoLocalizedAppName(), "Example");
    EXPECT_EQ(infoBundleIdentifier(), "com.example.app");
    EXPECT_EQ(infoVersionString(), "4.2.1 (117)");
    EXPECT_EQ(infoPublisherName(), "Example Ltd");
    EXPECT_EQ(infoPublisherURL(), "https://example.com");
    EXPECT_EQ(infoPublisherSupportEmail(), "help@example.com");
    EXPECT_EQ(infoCopyright(), "© 2026 Example Ltd");
    EXPECT_EQ(infoProductURL(), "");
    EXPECT_EQ(infoApplicationPath(), bundle);
    // The build in brackets is taken apart from the version and both are worded anew.
    sandbox().setMacOSVersion("14.5 (23F79)");
    EXPECT_EQ(infoOSVersion(), "Version 14.5 (Build 23F79)");
    sandbox().setEnv("KX_COMPUTER_NAME", QByteArray("Build Mac"));
    EXPECT_EQ(infoComputerName(), "Build Mac");
}

TEST_F(Application, DebugSuffixRemovedOnceWithoutRegardToCase)
{
    // The first match is the one removed: ".DEBUG" in the middle goes and the ".debug" at the end
    // stays. Removing the last one would have left "Example.DEBUG".
    AppKit::RunningApplication::currentApplication()->setLocalizedName(QString("Example.DEBUG.debug"));
    EXPECT_EQ(infoLocalizedAppName(), "Example.debug");
    // The running application object is shared, so the name set for this test is taken off again.
    AppKit::RunningApplication::currentApplication()->setLocalizedName(std::nullopt);
}

// An empty version text is built from the numbers, leaving out a third number of 0: 4, 2, 0 reads
// "4.2". A build of 0 makes infoBuildVersion() fall back to the major version, 4. The text shows
// that fallback when the version text is given, "4.2.1 (4)", but shows the 0 itself when it is
// built from the numbers, "4.2 (0)".
TEST(ApplicationVersion, TextsFromTheApplicationObject)
{
    const struct {
        ApplicationObject app;
        const char* text;
        float build;
    } cases[] = {
        {{"4.2.1", 4, 2, 1, 117, {}}, "4.2.1 (117)", 117},
        {{"4.2.1", 4, 2, 1, 0, {}}, "4.2.1 (4)", 4},
        {{"", 4, 2, 0, 0, {}}, "4.2 (0)", 4},
        {{"", 4, 2, 3, 17, {}}, "4.2.3 (17)", 17},
        {{"4.6", 4, 6, 0, 450, {}}, "4.6 (450)", 450},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infoVersionString(c.app), c.text);
        EXPECT_EQ(infoBuildVersion(c.app), c.build);
    }
}

// The executable's path decides, by its leading "/private" and without regard to case; the files
// need not exist.
TEST(ApplicationPlace, TranslocatedBelowPrivate)
{
    EXPECT_TRUE(isTranslocated({{}, 0, 0, 0, 0, kx::FileItem("/private/var/folders/x/Example.app/Contents/MacOS/Example")}));
    EXPECT_TRUE(isTranslocated({{}, 0, 0, 0, 0, kx::FileItem("/PRIVATE/var/x")}));
    EXPECT_FALSE(isTranslocated({{}, 0, 0, 0, 0, kx::FileItem("/Applications/Example.app/Contents/MacOS/Example")}));
}

TEST_F(Application, UnsignedByDefaultAndAskedOnce)
{
    int asked = 0;
    // An empty reference stands for "no signature". That answer is remembered like any other, so
    // the second call does not run the provider again and the count stays at 1.
    setSelfSignatureProvider([&] {
        ++asked;
        return kx::ns::Ref<kx::ns::Dictionary>();
    });
    EXPECT_FALSE(infoIsCodeSigned());
    EXPECT_FALSE(infoIsCodeSigned());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(infoSigningIdentity(), "Not code signed");
}

// The name of the first certificate is the signing identity. Asking for the identity is enough to
// look up the signature and record it: misCodeSigned is already 2 before infoIsCodeSigned() is
// called.
TEST_F(Application, SignedWithCertificates)
{
    setSelfSignatureProvider([] {
        auto leaf = kx::ns::String::make("Developer ID Application: Example Ltd (TEAM123456)");
        return kx::ns::Dictionary::make({{"certificates", kx::ns::Array::make({leaf})}});
    });
    EXPECT_EQ(infoSigningIdentity(), "Developer ID Application: Example Ltd (TEAM123456)");
    EXPECT_EQ(misCodeSigned, 2);
    EXPECT_TRUE(infoIsCodeSigned());

    // An ad-hoc signature carries no certificates.
    misCodeSigned = 0;
    // misCodeSigned was put back to 0 first, so the earlier "signed" answer does not stand in for
    // this one. A dictionary that has an identifier but no "certificates" entry counts as
    // unsigned.
    setSelfSignatureProvider([] { return kx::ns::Dictionary::make({{"identifier", kx::ns::String::make("x")}}); });
    EXPECT_FALSE(infoIsCodeSigned());
}

TEST_F(Application, StandardFolders)
{
    EXPECT_EQ(folderResources().nativePath(), bundle + "/Contents/Resources");
    // Helpers need not exist.
    EXPECT_EQ(folderHelpers().nativePath(), bundle + "/Contents/Helpers");

    // The program's own rows bear its bundle's identifier once its start
    // names them, and are made closed when missing.
    using kx::system::StatePlace;
    using kx::system::StateRoot;
    auto support = StateRoot::open(StatePlace::ProgramSupport);
    ASSERT_TRUE(support) << support.error().line.toStdString();
    EXPECT_EQ(support->path(), sandbox().home() + "/Library/Application Support/com.example.app");
    // The mask keeps the bits for reading and writing by others and reading by the group. The
    // result is empty only if none of the three is set on the new folder.
    EXPECT_EQ(QFileInfo(support->path()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // The parent folder is removed as well, so opening the place has to make both levels.
    QDir(sandbox().home() + "/Library/Caches").removeRecursively();
    auto caches = StateRoot::open(StatePlace::ProgramCaches);
    ASSERT_TRUE(caches) << caches.error().line.toStdString();
    EXPECT_EQ(caches->path(), sandbox().home() + "/Library/Caches/com.example.app");
    EXPECT_TRUE(QFileInfo(caches->path()).isDir());

    // A name that is no single folder name leaves the rows their own.
    StateRoot::nameProgramPlaces([] { return QStringLiteral("../elsewhere"); });
    EXPECT_EQ(StateRoot::nameOf(StatePlace::ProgramSupport), "com.tarnwell.kestrix4RG2");
    // The naming function holds for the whole process; this restores the bundle's identifier for
    // the tests that follow.
    StateRoot::nameProgramPlaces([] { return infoBundleIdentifier(); });
}

TEST_F(Application, ProgramFoldersThatCannotBeMadeAreRefused)
{
    // A file where Application Support and the Caches folder should be: the
    // program's folders cannot be made beneath them.
    using kx::system::StatePlace;
    using kx::system::StateRoot;
    for (const char* above : {"/Library/Application Support", "/Library/Caches"}) {
        const QString path = sandbox().home() + above;
        // The folder must go first, since a file cannot be opened for writing where a directory
        // stands. Opening creates the empty file, and the QFile closes it at the end of each
        // round.
        QDir(path).removeRecursively();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The message is checked up to "is no folder", with the path of the blocking parent in quotes,
    // so it names what stands in the way and not the folder that was asked for.
    const auto support = StateRoot::open(StatePlace::ProgramSupport);
    ASSERT_FALSE(support);
    EXPECT_TRUE(support.error().line.startsWith("\"" + sandbox().home() + "/Library/Application Support\" is no folder"))
        << support.error().line.toStdString();
    EXPECT_FALSE(StateRoot::open(StatePlace::ProgramCaches));
    // pathOf() gives the path without making it, which lets the test confirm that the refusal left
    // nothing behind.
    EXPECT_FALSE(QFileInfo::exists(StateRoot::pathOf(StatePlace::ProgramSupport)));
}

// Adds nothing to the fixture; it gives the start-up tests a suite name of their own.
class KitStartup : public Application {};

TEST_F(KitStartup, VersionFlagsFromTheRunningSystem)
{
    // 10.16 counts as Big Sur just as 11.0 does. Each later flag implies the earlier ones, up to
    // 26.0, where all three are set.
    const struct {
        const char* version;
        bool mojave, bigSur, ventura;
    } cases[] = {
        {"10.13.6", false, false, false}, {"10.14", true, false, false}, {"10.15.7", true, false, false},
        {"10.16", true, true, false},     {"11.0", true, true, false},   {"12.6", true, true, false},
        {"13.0", true, true, true},       {"26.0", true, true, true},
    };
    for (const auto& c : cases) {
        sandbox().setMacOSVersion(c.version);
        // The three flags are globals filled in by this call, so it has to run again after each
        // change of version.
        initWithArguments();
        EXPECT_EQ(operatingSystemisAtLeastMojave, c.mojave) << c.version;
        EXPECT_EQ(operatingSystemisAtLeastBigSur, c.bigSur) << c.version;
        EXPECT_EQ(operatingSystemisAtLeastVentura, c.ventura) << c.version;
    }
    // No new start is needed here: operatingSystemIsAtLeastVersion() compares with the version
    // that holds at the time of the call. An equal version passes, and 10.13.5 fails against
    // 10.13.6 on the last number alone.
    sandbox().setMacOSVersion("10.13.6");
    EXPECT_TRUE(operatingSystemIsAtLeastVersion(10, 13, 6));
    sandbox().setMacOSVersion("10.13.5");
    EXPECT_FALSE(operatingSystemIsAtLeastVersion(10, 13, 6));
    sandbox().setMacOSVersion("12.0");
    EXPECT_TRUE(operatingSystemIsAtLeastVersion(12, 0, 0));
}

TEST_F(KitStartup, WritesItsPairsLogsTheVersionAndReadsItsSwitches)
{
    // The capture has to exist before the start, which logs the launched version.
    kxtest::LogCapture log;
    // "A" is stored beforehand to show that a pair with an empty value removes the key instead of
    // skipping it. "drawPinStrips" must also be stored now, because the start reads it into
    // pinstripesShouldDraw.
    kx::ns::UserDefaults::make("com.example.app")->setBool(true, "A");
    kx::ns::UserDefaults::make("com.example.app")->setBool(true, "drawPinStrips");
    // Booleans and strings are written to the defaults; the number 5 is of neither kind, and "D"
    // stays unset.
    initWithArguments(QList<kx::Pair>{{"A", kx::Variant()}, {"B", true}, {"C", "x"}, {"D", 5}});
    kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->domainName(), "com.example.app");
    EXPECT_EQ(defaults->objectForKey("A"), nullptr);
    EXPECT_TRUE(defaults->boolForKey("B"));
    EXPECT_EQ(defaults->stringForKey("C"), "x");
    EXPECT_EQ(defaults->objectForKey("D"), nullptr);
    EXPECT_TRUE(log.lines.contains("- launched version: 4.2.1 (117)"));
    EXPECT_TRUE(pinstripesShouldDraw);
    EXPECT_FALSE(windowBackgroundUseTexture);
    EXPECT_EQ(appearanceFunctionSelector, "appearance");
}

// Until something is stored the answer follows the system version, and 11.0 gives true. The stored
// key has the opposite sense: setting false writes true under "doNotUseHoneyComb", and that then
// wins over the version.
TEST_F(KitStartup, HoneyCombFollowsBigSurUntilSet)
{
    sandbox().setMacOSVersion("11.0");
    initWithArguments();
    EXPECT_TRUE(backgroundTextureUseHoneyComb());
    setBackgroundTextureUseHoneyComb(false);
    EXPECT_TRUE(Foundation::NSUserDefaults_standard()->boolForKey("windowBackgroundTexture.doNotUseHoneyComb"));
    EXPECT_FALSE(backgroundTextureUseHoneyComb());
}

TEST_F(KitStartup, TheConsoleProgramIgnoresItsPairs)
{
    kxtest::LogCapture log;
    // The switch is process-wide and is turned off again right after the start, so the checks
    // below and later tests run without it.
    setConsoleProgram(true);
    sandbox().setMacOSVersion("11.0");
    initWithArguments(QList<kx::Pair>{{"NSApplicationCrashOnExceptions", true}});
    setConsoleProgram(false);
    // A console start still reads the system version and sets the flags; what it leaves out is
    // writing the pairs and logging the launched version.
    EXPECT_TRUE(operatingSystemisAtLeastBigSur);
    EXPECT_EQ(Foundation::NSUserDefaults_standard()->objectForKey("NSApplicationCrashOnExceptions"), nullptr);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_NE(AppKit::NSWorkspace_sharedWorkspace(), nullptr);
}

} // namespace
} // namespace Tarnkit

namespace Tarnkit {
namespace {

class ApplicationArchitecture : public kxtest::SandboxTest {};

// The variable plays the part of the system's answer on whether the process is translated. "0"
// gives the plain name and "1" appends "*t", while the argument true asks for the readable form
// "Intel 64-Bit". The expected names are those of an x86_64 build.
TEST_F(ApplicationArchitecture, NamesTheBuiltTypeAndMarksTranslation)
{
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("0"));
    EXPECT_EQ(infoArchitecture(false), "x86_64");
    EXPECT_EQ(infoArchitecture(true), "Intel 64-Bit");
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("1"));
    EXPECT_EQ(infoArchitecture(false), "x86_64*t");
}

} // namespace
} // namespace Tarnkit
