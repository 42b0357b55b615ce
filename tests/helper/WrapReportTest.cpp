// What a whole wrap run of the built kxhelper tells about the application it
// wraps, with the stand-in tools and a keychain of the certificate kit: a
// passed value that the document's own replaces, a link that leaves the
// bundle, an Info.plist that names no executable.

#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"

#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace kxtest {
namespace {

using wrapkit::WrapDocument;

class WrapReportTest : public SampleWrapTest {
protected:
    void SetUp() override
    {
        SampleWrapTest::SetUp();
        m_document = sandbox().path("Sample.kx4");
        ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", wrapkit::kAllIdentities), QString());
    }

    void saveDocument(WrapDocument spec)
    {
        spec.destination = m_out;
        QDir(m_document).removeRecursively();
        ASSERT_EQ(wrapkit::saveWrapDocument(m_document, spec), QString());
    }

    ProgramResult wrap(const QStringList& extra = {})
    {
        return runHelper(QStringList{m_app, "-doc", m_document, "-v", "-IDE", "-deploy"} + extra);
    }

    QString m_document;
};

// A version passed on the command line that the document's version pair
// replaces: the line that adds it says so, and the document's value is the
// one in the result.
TEST_F(WrapReportTest, APassedVersionSaysThatTheDocumentsValueFollows)
{
    kxtest::ranAgainAsNobody();
    WrapDocument spec;
    spec.team = false;
    spec.infoPlist = {{"CFBundleVersion", "123"}};
    saveDocument(spec);
    const ProgramResult run = wrap({"-CFBundleVersion", "4321"});
    EXPECT_EQ(run.exitCode, 0) << run;
    const QStringList lines = run.outLines();
    const qsizetype added = lines.indexOf(
        "plist:               CFBundleVersion added with the value \"4321\", which the document's version \"123\" then "
        "replaces.");
    const qsizetype replaced = lines.indexOf("plist:               CFBundleVersion \"4321\" -> \"123\".");
    EXPECT_GE(added, 0) << run;
    EXPECT_GT(replaced, added) << run;
    EXPECT_EQ(plistlib::read(m_out + "/Sample.app/Contents/Info.plist").toObject().value("CFBundleVersion").toString(),
              "123");
}

// What code signing refuses in a bundle, with the scan's own finding named
// first: the item and the cause, before the records of codesign and of the
// check that only say what failed.
TEST_F(WrapReportTest, TheScansFindingNamesWhatCodeSigningRefuses)
{
    kxtest::ranAgainAsNobody();
    const QString plistEdit = "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\n"
                              "del d['CFBundleExecutable']\nplistlib.dump(d,open(p,'wb'))\n";
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString finding;    // the first record
        QString next;       // the record after it
    };
    // What the link leads to is a file of the test's own, which stays as it was.
    const QString victim = sandbox().path("Elsewhere/passwd");
    QDir().mkpath(sandbox().path("Elsewhere"));
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("the user's own\n");
    victimFile.close();
    const QList<Case> cases = {
        {"a symbolic link that leaves the bundle",
         [&] { ASSERT_TRUE(QFile::link(victim, m_app + "/Contents/Resources/outside.txt")); },
         "Sample.app/Contents/Resources/outside.txt: Links outside bundle " + victim,
         "invalid or unsupported symbolic link"},
        {"a Resources folder that is a link leaving the bundle",
         [&] {
             const QString resources = sandbox().path("Elsewhere/Resources");
             ASSERT_TRUE(QDir().rename(m_app + "/Contents/Resources", resources));
             ASSERT_TRUE(QFile::link(resources, m_app + "/Contents/Resources"));
         },
         "symbolic link leaves the bundle: Sample.app/Contents/Resources -> " + sandbox().path("Elsewhere/Resources"),
         "invalid or unsupported symbolic link"},
        {"an Info.plist without CFBundleExecutable",
         [&] {
             const ProgramResult edit = runProgram("python3", {"-c", plistEdit, m_app + "/Contents/Info.plist"});
             ASSERT_TRUE(edit.ok()) << edit;
         },
         "Sample.app/Contents/Info.plist: Missing key \"CFBundleExecutable\".",
         "Unable to code sign \"Sample.app\": codesign ended with status 1."},
    };
    saveDocument({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_app).removeRecursively();
        makeSampleApp(m_app);
        c.damage();
        const ProgramResult run = wrap();
        EXPECT_EQ(run.exitCode, 0) << "-IDE: the GUI reads the records: " << run;
        QStringList messages;
        for (const QString& line : run.outLines())
            if (line.startsWith("!KXEO\t"))
                messages << QJsonDocument::fromJson(line.mid(6).toUtf8()).object().value("message").toString();
        ASSERT_GE(messages.size(), 2) << run;
        EXPECT_EQ(messages[0], c.finding) << run;
        EXPECT_EQ(messages[1], c.next) << run;
        EXPECT_EQ(messages.count(c.finding), 1) << "each finding once: " << run;
        QFile after(victim);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "the user's own\n");
    }
}

// A build script runs the helper without -v: the records of a failed run
// stay out of standard output (the protocol) and each one's message is a
// line of standard error, so the script learns why the run failed. With -v,
// as the GUI runs it, the records are on standard output and standard error
// holds none of them, so the GUI's log gets each once.
TEST_F(WrapReportTest, WithoutVerboseEachRecordsMessageIsALineOfStandardError)
{
    kxtest::ranAgainAsNobody();
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", sandbox().path("no-authority").toUtf8());
    saveDocument({});
    const QStringList arguments{m_app, "-doc", m_document, "-deploy"};

    const ProgramResult verbose = runHelper(arguments + QStringList{"-v"});
    EXPECT_EQ(verbose.exitCode, 2) << verbose;
    QStringList messages;
    for (const QJsonObject& record : wrapkit::errorRecords(verbose.outLines()))
        messages << record.value("message").toString();
    ASSERT_FALSE(messages.isEmpty()) << verbose;
    EXPECT_TRUE(messages.join('\n').contains("The timestamp service is not available.")) << verbose;
    const QStringList verboseErrors = verbose.errText().split('\n');
    for (const QString& message : messages)
        EXPECT_FALSE(verboseErrors.contains(message)) << "twice for the GUI: " << verbose;

    const ProgramResult quiet = runHelper(arguments);
    EXPECT_EQ(quiet.exitCode, 2) << quiet;
    EXPECT_TRUE(quiet.out.isEmpty()) << quiet;
    QStringList told;
    for (const QString& line : quiet.errText().split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith("kxhelper: "))   // the system log's lines
            told << line;
    // The records' messages, then where the unsigned copy stays.
    ASSERT_EQ(told.size(), messages.size() + 1) << quiet;
    EXPECT_EQ(told.mid(0, messages.size()), messages) << quiet;
    EXPECT_TRUE(told.last().startsWith("\"Sample.app\" is not signed or did not pass its check: it stays in ")) << quiet;
    EXPECT_FALSE(verbose.errText().contains("it stays in")) << verbose;
}

// An application whose name holds a line break is signed and reported as
// one item: codesign prints the name raw, and its "signed" line is read whole.
TEST_F(WrapReportTest, ANameWithALineBreakIsOneSignedItem)
{
    kxtest::ranAgainAsNobody();
    saveDocument({});
    const ProgramResult plain = wrap();
    ASSERT_EQ(plain.exitCode, 0) << plain;
    QStringList expected;
    for (const QString& line : plain.outLines())
        if (line.startsWith("signed:"))
            expected << QString(line).replace("Sample.app", "Two\\nLines.app");
    ASSERT_FALSE(expected.isEmpty()) << plain;

    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    m_app = sandbox().path("In/Two\nLines.app");
    makeSampleApp(m_app);
    const ProgramResult run = wrap();
    EXPECT_EQ(run.exitCode, 0) << run;
    QStringList reported;
    for (const QString& line : run.outLines())
        if (line.startsWith("signed:"))
            reported << line;
    EXPECT_EQ(reported, expected) << run;
    EXPECT_TRUE(wrapkit::errorRecords(run.outLines()).isEmpty()) << run;
    for (const QString& line : run.outLines())
        EXPECT_FALSE(line.startsWith("Lines.app")) << run;
}

// The slices of the main executable are named by their subtype without its
// capability bits: an arm64e slice built for the pointer-authentication ABI
// (0x80000002) is arm64e.
TEST_F(WrapReportTest, AnArm64eSliceIsNamedArm64e)
{
    kxtest::ranAgainAsNobody();
    const QString executable = m_app + "/Contents/MacOS/Sample";
    ASSERT_TRUE(QFile::remove(executable));
    ASSERT_TRUE(QFile::copy(fixture("macho/exe-arm64e-macos11.0"), executable));
    ASSERT_TRUE(QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                      | QFileDevice::ExeOther | QFileDevice::WriteOwner));
    WrapDocument spec;
    spec.team = false;
    spec.architecturesWeb = "x86_64 arm64e";
    saveDocument(spec);
    const ProgramResult run = wrap({"-CFBundleVersion", "4321"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.outLines().contains(
        "updateMach-O:        Failed to update the Source Version as we couldn't find it in arm64e"))
        << run;
}

// A main executable that lipo cannot read has no architectures in either
// program's reading: the release folder named by "$(bundleArch)" is the same
// for the helper's run and for the GUI's Check of the same document, and the
// run still says why under "architecture".
TEST_F(WrapReportTest, AnUnreadableExecutableNamesTheReleaseFolderAsTheGUIsCheckDoes)
{
    kxtest::ranAgainAsNobody();
    const QString executable = m_app + "/Contents/MacOS/Sample";
    QFile file(executable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\necho no Mach-O here\n");
    file.close();
    WrapDocument spec;
    spec.team = false;
    spec.destinationOptions = 3;
    spec.subFolderName = "$(bundleName) - $(channel) ($(bundleArch))";
    saveDocument(spec);

    const ProgramResult run = wrap();
    EXPECT_TRUE(run.outLines().contains("architecture:        " + TWSourceApplication::kArchitecturesUnreadable())) << run;
    const QStringList made = QDir(m_out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(made, QStringList{"Sample - Website (ARCHERROR)"}) << run;

    // The GUI's reading of the same document and application.
    AppKit::consoleInit();
    QString error;
    const std::shared_ptr<kestrixDocument> document = kestrixDocument::createWithFile(kx::FileItem(m_document), error);
    ASSERT_TRUE(document) << error.toStdString();
    const std::shared_ptr<TWSourceApplication> source = TWSourceApplication::createWithPath(m_app, error);
    ASSERT_TRUE(source) << error.toStdString();
    document->sourceApp = source;
    EXPECT_EQ(releaseFolder::plan(*document, source->file()).folder.nativePath(), m_out + "/Sample - Website (ARCHERROR)");
}

} // namespace
} // namespace kxtest
