// The quick code-signing run in process: the sample application signed in
// place with an identity of the certificate kit, its short report on
// standard output, and the records of a failed signing.
#include "helper/App.h"
#include "helper/HelperStartup.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneScanChecks.h"

#include "platform/system/StandardFolders.h"
#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "shared/kit/AppKit.h"
#include "tests/helper/InProcessRun.h"
#include "tests/helper/WrapKit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kxtest {
namespace {

// Drives the quick signing run inside the test process on a fresh sample application and compares
// three results: the lines on standard output, the session log kept by the application object, and
// the bundle on disk. The fixture installs the helper's variants, an output sink and a keychain
// with one identity, then resets the application object and reads the bundle into it. The tests
// set the options on that object before starting the run. Sinks, handlers, the error flag and the
// object itself outlive a test unless cleared, so TearDown puts them all back.
const QString kQuickApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class QuickCodeSignTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        kxhelper::installHelperVariants();
        kxhelper::setLineSink([this](const QString& line) { m_out << line; });
        // The flag is static, so an error reported by an earlier test in this process would
        // otherwise still be set.
        kxErrorObject::reportedErrors = false;
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());

        // The call returns the reason for a failure as text; an empty string means the keychain is
        // ready.
        ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());

        m_source = sandbox().path("Work/Sample.app");
        makeSampleApp(m_source);
        // The bundle has to exist before this call, which reads it. No document is made, as the
        // quick run is tested without one.
        ASSERT_TRUE(freshRunOn(m_source, RunDocument::None));
    }
    void TearDown() override
    {
        kxMessageObject::setLineWriter({});
        kxhelper::setPrintMessageHandler({});
        // The sink captures this fixture and must not outlive it.
        kxhelper::setLineSink({});
        halvaneScanChecks::setFactory({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        SandboxTest::TearDown();
    }
    // Returns what follows the prefix, in the order printed, so callers compare bare values:
    // "signed: Sample.app" gives "Sample.app".
    QStringList startingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : m_out)
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        return found;
    }
    // Asks the toolbox's codesign about the bundle on disk, independently of what the run itself
    // reported.
    ProgramResult verify() const
    {
        return runProgram(toolboxSourceDir() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", m_source});
    }

    QString m_source;
    QStringList m_out;
};

TEST_F(QuickCodeSignTest, SignsInPlaceAndReportsTheSignedItems)
{
    App& app = App::instance();
    app.codesignIdentity = kQuickApplication;
    app.codesignHardenRuntime = true;
    // Without a document no architecture is allowed; -NoStripOnCopy keeps the helper tool.
    app.stripOnCopy = false;

    // A second run replaces the signatures the first one made.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Only the lines of this pass may count, or the second one would find two summaries.
        m_out.clear();
        EXPECT_EQ(app.quickCodeSignApplication(), App::kExitNormal);

        ASSERT_EQ(startingWith("hv.applyoverrides: ").size(), 1) << m_out.join('\n').toStdString();
        // The lines have the form "status : text", and status 0 is success.
        EXPECT_TRUE(startingWith("hv.applyoverrides: ")[0].startsWith("0 : "));
        const QStringList summary = startingWith("hv.codesign: ");
        ASSERT_EQ(summary.size(), 1) << m_out.join('\n').toStdString();
        EXPECT_TRUE(summary[0].startsWith("0 : Completed")) << summary[0].toStdString();
        EXPECT_TRUE(startingWith("!E:").isEmpty()) << m_out.join('\n').toStdString();

        const QStringList signedItems = startingWith("signed: ");
        // Three items are the application and at least two nested ones, so that the sorting check
        // below has something to compare.
        ASSERT_GE(signedItems.size(), 3) << m_out.join('\n').toStdString();
        EXPECT_EQ(signedItems[0], "Sample.app");
        // The application comes first under its bare name; the nested items follow, sorted, as
        // paths that start with a slash below the bundle.
        QStringList nested = signedItems.mid(1);
        QStringList sorted = nested;
        sorted.sort();
        EXPECT_EQ(nested, sorted);
        EXPECT_TRUE(nested.contains("/Frameworks/Demo.framework")) << nested.join('\n').toStdString();
        for (const QString& item : nested)
            EXPECT_TRUE(item.startsWith('/')) << item.toStdString();
        // The tool's remark about replacing a signature is to be expected on the second pass and
        // must not reach the short report.
        for (const QString& line : m_out)
            EXPECT_FALSE(line.contains("replacing existing signature")) << line.toStdString();

        const ProgramResult verified = verify();
        EXPECT_TRUE(verified.ok()) << verified;
    }
    // The report stays out of the session log.
    for (const QString& line : app.log->data)
        EXPECT_FALSE(line.contains("signed: ") || line.contains("hv.codesign: ")) << line.toStdString();
}

TEST_F(QuickCodeSignTest, AFailedSigningIsReportedAndTheRunEndsNormally)
{
    App& app = App::instance();
    app.codesignIdentity = "Developer ID Application: Nobody Known (ZZZZZZZZZZ)";
    // A failed signing does not change the exit code; it shows only in the summary's status and
    // the error lines.
    EXPECT_EQ(app.quickCodeSignApplication(), App::kExitNormal);

    const QStringList summary = startingWith("hv.codesign: ");
    ASSERT_EQ(summary.size(), 1);
    EXPECT_FALSE(summary[0].startsWith("0 : ")) << summary[0].toStdString();
    const QStringList errors = startingWith("!E:\t");
    ASSERT_GE(errors.size(), 2) << m_out.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Failed, options:")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("/usr/bin/codesign -vvvv -f -s ")) << errors[0].toStdString();
    // The first error line carries the options of the failed command, and every line after it must
    // be an unfixable error.
    for (const QString& line : errors.mid(1))
        EXPECT_TRUE(line.startsWith("Unfixable error\t")) << line.toStdString();
    // Nothing may be listed as signed once signing has failed.
    EXPECT_TRUE(startingWith("signed: ").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kx::system::folders::desktop() + "/failed scan.sqlite"));

    bool counted = false;
    for (const QString& line : app.log->data)
        counted = counted || line.contains("file count: ");
    EXPECT_TRUE(counted);
    // The bundle itself must not pass verification either, which shows that the failure was not
    // just a matter of reporting.
    EXPECT_FALSE(verify().ok());
    // The scan marked the helper tool for deletion; this run only says so.
    bool wouldDelete = false;
    // stripOnCopy keeps its default here, unlike in the test above, so the tool is marked. The log
    // has the notice while the file stays in the bundle.
    for (const QString& line : app.log->data)
        wouldDelete = wouldDelete || line.contains("Would be deleted: Sample.app/Contents/Helpers/sample-tool");
    EXPECT_TRUE(wouldDelete);
    EXPECT_TRUE(QFileInfo::exists(m_source + "/Contents/Helpers/sample-tool"));
}

} // namespace
} // namespace kxtest
