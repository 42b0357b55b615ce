// The helper's forms of the profile installation (its "Installed" line and
// the console report of a package failure) and of the source reading.

#include "helper/HelperOutput.h"
#include "helper/HelperStartup.h"
#include "helper/run/MessageLog.h"
#include "helper/ProfileInstallation.h"
#include "helper/SourceApplicationReader.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxMessageObject.h"

#include "tests/support/ProfileFixtures.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/AppKit.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Reaches the package's failure report as the model's own operations do.
struct Reporter : kxdProvisionProfiles {
    using kxdProvisionProfiles::reportIOFailure;
};

// Each test gets a sandbox, an unsaved document whose package folder already exists, and a
// recorder for the helper's messages. The message and failure handlers are process-wide, so
// whatever a test installs has to be gone before the next one starts.
class HelperProfileTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below come from its sandbox.
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        // The handler captures this fixture, so it must not outlive it; TearDown replaces it with
        // an empty one.
        kxhelper::setPrintMessageHandler([this](const QString& key, const QString& text) { lines << key + QStringLiteral("|") + text; });
        package = sandbox().path(QStringLiteral("Helper Doc.kxproj"));
        // The document is never saved here, so the folder is made by hand. Tests that put a
        // "profiles" link into the package need it to exist.
        QDir().mkpath(package);
        document = kestrixDocument::create();
        document->setFile(kx::FileItem(package));
    }
    void TearDown() override
    {
        // Both handlers are cleared before the base class tears down. The failure handler may
        // still refer to a list local to the finished test body.
        kxhelper::setPrintMessageHandler({});
        kxdProvisionProfiles::setIOFailureHandler({});
        SandboxTest::TearDown();
    }

    // One entry for each message, as key, bar, text.
    QStringList lines;
    QString package;
    std::shared_ptr<kestrixDocument> document;
};

// Three installs into the same application: no profile set, a working copy, and a copy tool that
// does nothing.
TEST_F(HelperProfileTest, InstalledLineNamesTheProfileFile)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    kxtest::makeSampleApp(app);
    QString error;
    // Channel 1 has no profile yet, which is a result of its own and not a failure, and it prints
    // nothing.
    EXPECT_EQ(kxhelper::installProfileForChannelIntoApplication(*document->profiles, 1, kx::FileItem(app), error),
              kxdProvisionProfiles::notRequired);
    EXPECT_TRUE(lines.isEmpty());

    const QString profile = sandbox().path(QStringLiteral("Downloads/Team Profile.provisionprofile"));
    profiletest::writeProfile(profile);
    ASSERT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(profile), 1, error)) << error.toStdString();
    EXPECT_EQ(kxhelper::installProfileForChannelIntoApplication(*document->profiles, 1, kx::FileItem(app), error),
              kxdProvisionProfiles::installed)
        << error.toStdString();
    // The line carries the file name alone, without its Downloads folder.
    EXPECT_EQ(lines, QStringList{QStringLiteral("profiles|Installed \"Team Profile.provisionprofile\" into the application.")});
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("/Contents/embedded.provisionprofile")));

    // A copy that leaves no file is a failure, and is not announced.
    lines.clear();
    sandbox().replaceTool(QStringLiteral("/usr/bin/ditto"), "#!/bin/sh\nexit 0\n");
    sandbox().replaceTool(QStringLiteral("/bin/chmod"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(kxhelper::installProfileForChannelIntoApplication(*document->profiles, 1, kx::FileItem(app), error),
              kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Failed to copy profile into application: No error given by the OS."));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(HelperProfileTest, PackageFailuresArePrinted)
{
    // The reporter holds this list by reference, so it has to be declared first and outlive every
    // report made in the body.
    QStringList printed;
    kxhelper::installProfileFailureReporting([&printed](const QString& line) { printed << line; });
    // "profiles" is a link to nowhere: the folder cannot be made.
    QFile::link(sandbox().path(QStringLiteral("nowhere")), package + QStringLiteral("/profiles"));
    const QString profile = sandbox().path(QStringLiteral("Downloads/Team.provisionprofile"));
    profiletest::writeProfile(profile);
    QString error;
    EXPECT_FALSE(document->profiles->setProfileForChannel(kx::FileItem(profile), 1, error));
    // Stops here on an empty list, since first() below needs an element.
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().startsWith(QStringLiteral("Error: "))) << printed.first().toStdString();
    EXPECT_TRUE(printed.first().contains(QStringLiteral("errorCode: "))) << printed.first().toStdString();
}

// The helper's start-up reports package failures on standard output through
// its one writer (so the line can neither interleave with nor forge another).
TEST_F(HelperProfileTest, StartUpPrintsPackageFailuresThroughTheOneWriter)
{
    QStringList written;
    // The sink is in place before start-up, so the count of one below also covers anything
    // start-up itself writes.
    kxhelper::setLineSink([&written](const QString& line) { written << line; });
    kxhelper::startHelper();
    QFile::link(sandbox().path(QStringLiteral("nowhere")), package + QStringLiteral("/profiles"));
    const QString profile = sandbox().path(QStringLiteral("Downloads/Team.provisionprofile"));
    profiletest::writeProfile(profile);
    QString error;
    EXPECT_FALSE(document->profiles->setProfileForChannel(kx::FileItem(profile), 1, error));
    // Writer and sink are reset before the first ASSERT, which returns from the body on failure
    // and would leave the sink pointing at a dead list.
    kxMessageObject::setLineWriter({});
    kxhelper::setLineSink({});

    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(written.first().startsWith(QStringLiteral("Error: "))) << written.first().toStdString();
    EXPECT_TRUE(written.first().contains(QStringLiteral("errorCode: "))) << written.first().toStdString();
    EXPECT_FALSE(written.first().contains(QLatin1Char('\n')));
}

// Without a line printer of its own the report goes to the one writer,
// its value escaped like every other log text.
TEST_F(HelperProfileTest, DefaultReportingEscapesTheLine)
{
    QStringList written;
    kxhelper::setLineSink([&written](const QString& line) { written << line; });
    kxhelper::installProfileFailureReporting();
    // The tab and the line break come out as a backslash with t or n, so the text stays on one
    // line, followed by the code 28. The package path, "Create" and "test" do not appear in it.
    Reporter::reportIOFailure(kx::IOException(QStringLiteral("disk\tfull\nERROR"), 28),
                              kx::FileItem(package), QStringLiteral("Create"), QStringLiteral("test"));
    kxhelper::setLineSink({});
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first(), QStringLiteral("Error: disk\\tfull\\nERROR errorCode: 28"));
}

TEST_F(HelperProfileTest, SourceReaderNamesNoArchitecturesWhenLipoFails)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    kxtest::makeSampleApp(app);
    // A failing lipo does not fail the reading: the source is still returned, with an empty
    // architecture list and a flag that says the list could not be read.
    sandbox().replaceTool(QStringLiteral("/usr/bin/lipo"), "#!/bin/sh\nexit 1\n");
    QString error;
    const auto source = kxhelper::sourceApplicationWithPath(app, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    EXPECT_TRUE(source->CPUArchitectures().isEmpty());
    EXPECT_TRUE(source->architecturesUnreadable());

    // Emptied so that the text compared below can only come from the missing application.
    error.clear();
    EXPECT_EQ(kxhelper::sourceApplicationWithPath(sandbox().path(QStringLiteral("Missing.app")), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("\"Missing.app\" does not exist"));

    // A single Mach-O file: no version derived.
    const QString tool = sandbox().path(QStringLiteral("tool"));
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.14")), tool));
    // This otool offers version 9.9, so the empty version below shows that a bare executable's
    // source version is not taken up. The failing lipo is still in place as well.
    sandbox().replaceTool(QStringLiteral("/usr/bin/otool"),
                          "#!/bin/sh\nprintf '      cmd LC_SOURCE_VERSION\\n  cmdsize 16\\n  version 9.9\\n'\n");
    const auto single = kxhelper::sourceApplicationWithFile(kx::FileItem(tool), error);
    ASSERT_NE(single, nullptr) << error.toStdString();
    // The info dictionary exists even without an Info.plist; it just has no entries.
    EXPECT_EQ(single->info()->count(), 0);
    EXPECT_TRUE(single->version().isEmpty());
}

} // namespace
