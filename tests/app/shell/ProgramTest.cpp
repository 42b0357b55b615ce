// The staged program: the bundle's layout, its Info.plist as python3's
// plistlib reads it, and a start on an emulated Mac.
#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace kxtest {
namespace {

const QString kBundle = QStringLiteral(KX_KESTRIX_BUNDLE);

// The staged program, started offscreen on the sandbox's emulated Mac; with
// `record`, it notes there the windows and questions it shows.
void startProgram(QProcess& program, const QString& record = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!record.isEmpty())
        environment.insert("KX_WINDOW_RECORD", record);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(kBundle + "/Contents/MacOS/Kestrix", {});
}

// Waits, at most a minute and while the program runs, until `done`: whether
// it came.
bool waitFor(QProcess& program, const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && program.state() == QProcess::Running && !deadline.hasExpired())
        program.waitForFinished(50);
    return done();
}

bool recordHolds(const QString& record, const QByteArray& text)
{
    QFile file(record);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

TEST(ProgramTest, BundleLayout)
{
    const QFileInfo program(kBundle + "/Contents/MacOS/Kestrix");
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    // A copy, not a link: start-up compares the helper's real path with the
    // link's target, so each staged copy must be its own file.
    const QFileInfo helper(kBundle + "/Contents/Helpers/kxhelper");
    EXPECT_TRUE(helper.isFile() && helper.isExecutable());
    EXPECT_FALSE(helper.isSymLink());
    EXPECT_TRUE(QFileInfo(kBundle + "/Contents/MacOS/pngquant").isExecutable());
    EXPECT_TRUE(QFileInfo(kBundle + "/Contents/Resources").isDir());
    EXPECT_TRUE(QFileInfo(kBundle + "/Contents/Resources/Credits.rtf").isFile());
    // The template icon maker's artwork.
    EXPECT_TRUE(QFileInfo(kBundle + "/Contents/Resources/macOSBS/applicationTemplateIcon.icns").isFile());
    EXPECT_TRUE(QFileInfo(kBundle + "/Contents/Resources/squareshape.squareshape.dashedTemplate").isFile());
    // The help book with the keyword index of its language folder.
    const QString book = kBundle + "/Contents/Resources/Kestrix Help.help/Contents";
    EXPECT_TRUE(QFileInfo(book + "/Resources/en.lproj/index.html").isFile());
    EXPECT_GT(QFileInfo(book + "/Resources/en.lproj/TWHelpViewer.tlex").size(), 0);
}

TEST(ProgramTest, HelpBookInfoPlist)
{
    const QJsonObject program = plistlib::read(kBundle + "/Contents/Info.plist").toObject();
    EXPECT_EQ(program.value("CFBundleHelpBookFolder").toString(), "Kestrix Help.help");
    const QJsonObject book = plistlib::read(kBundle + "/Contents/Resources/Kestrix Help.help/Contents/Info.plist").toObject();
    EXPECT_EQ(book.value("CFBundleIdentifier").toString(), program.value("CFBundleHelpBookName").toString());
    EXPECT_EQ(book.value("HPDBookAccessPath").toString(), "index.html");
    EXPECT_EQ(book.value("HPDBookTitle").toString(), "Kestrix Help");
    EXPECT_EQ(book.value("CFBundleShortVersionString").toString(), program.value("CFBundleShortVersionString").toString());
    EXPECT_EQ(book.value("CFBundleVersion").toString(), program.value("CFBundleVersion").toString());
}

TEST(ProgramTest, InfoPlist)
{
    const QJsonObject info = plistlib::read(kBundle + "/Contents/Info.plist").toObject();
    EXPECT_EQ(info.value("CFBundleIdentifier").toString(), "com.tarnwell.kestrix4RG2");
    EXPECT_EQ(info.value("CFBundleExecutable").toString(), "Kestrix");
    EXPECT_EQ(info.value("CFBundleName").toString(), "Kestrix");
    EXPECT_EQ(info.value("CFBundlePackageType").toString(), "APPL");
    EXPECT_FALSE(info.value("CFBundleShortVersionString").toString().isEmpty());
    EXPECT_FALSE(info.value("CFBundleVersion").toString().isEmpty());
    EXPECT_EQ(info.value("NSHumanReadableCopyright").toString(), "Copyright © 2026 Tarnwell.\nAll rights reserved.");

    const QJsonArray urlTypes = info.value("CFBundleURLTypes").toArray();
    ASSERT_EQ(urlTypes.size(), 1);
    EXPECT_EQ(urlTypes[0].toObject().value("CFBundleURLSchemes").toArray(), QJsonArray({"kx4"}));

    const QJsonArray exported = info.value("UTExportedTypeDeclarations").toArray();
    ASSERT_EQ(exported.size(), 1);
    const QJsonObject type = exported[0].toObject();
    EXPECT_EQ(type.value("UTTypeIdentifier").toString(), "com.tarnwell.kestrix4.document");
    EXPECT_TRUE(type.value("UTTypeConformsTo").toArray().contains(QJsonValue("com.apple.package")));
    EXPECT_EQ(type.value("UTTypeTagSpecification").toObject().value("public.filename-extension").toArray(),
              QJsonArray({"kx4"}));
    const QJsonArray documents = info.value("CFBundleDocumentTypes").toArray();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0].toObject().value("LSItemContentTypes").toArray(),
              QJsonArray({"com.tarnwell.kestrix4.document"}));
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

using ProgramRunTest = SandboxTest;

// The staged program starts on an emulated Mac: start-up links
// /Users/Shared/kxhelper to the helper inside the bundle it runs from.
TEST_F(ProgramRunTest, StartupLinksTheBundlesHelper)
{
    QProcess program;
    startProgram(program);
    ASSERT_TRUE(program.waitForStarted(30000));

    const QString link = sandbox().root() + "/Users/Shared/kxhelper";
    const bool linked = waitFor(program, [&] { return QFileInfo(link).isSymLink(); });
    program.kill();
    program.waitForFinished(30000);
    ASSERT_TRUE(linked) << program.readAll().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(kBundle + "/Contents/Helpers/kxhelper").absoluteFilePath());
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

using ProgramSignalTest = SandboxTest;

// SIGTERM (a logout), SIGHUP and SIGINT (Ctrl+C in the terminal) end the
// running program as Quit does: it exits with status 0, not by the signal,
// and its quit ended the crash detector's run record, so the next start
// offers no crash report.
TEST_F(ProgramSignalTest, TermAndHangUpEndTheProgramAsQuitDoes)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const QString defaults = sandbox().home() + "/Library/Preferences/com.tarnwell.kestrix4RG2.plist";
        QFile::remove(defaults);
        QFile::remove(sandbox().root() + "/Users/Shared/kxhelper");
        QProcess program;
        startProgram(program);
        ASSERT_TRUE(program.waitForStarted(30000));
        // Start-up has passed its crash detection once the helper link is made.
        const QString link = sandbox().root() + "/Users/Shared/kxhelper";
        ASSERT_TRUE(waitFor(program, [&] { return QFileInfo(link).isSymLink(); })) << program.readAll().toStdString();
        EXPECT_TRUE(plistlib::read(defaults).toObject().contains("TarnkitCrashDetection")) << "the run is recorded";
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString output = QString::fromUtf8(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(plistlib::read(defaults).toObject().contains("TarnkitCrashDetection")) << "ended as a quit ends it";
    }
}


// A signal while a start-up alert waits for its answer (the helper link
// cannot be made: "/Users/Shared" is a file) ends the program at once, as a
// quit with nothing to ask; the alert counts as unanswered, and the windows
// the last run stored stay stored for the next start.
TEST_F(ProgramSignalTest, TermUnderAnOpenAlertEndsTheProgramAtOnce)
{
    const QString windows =
        sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/TWWindowRestoration.json";
    {
        // A run that stores its start window, once it has shown it.
        const QString shown = sandbox().path("earlier.jsonl");
        QProcess earlier;
        startProgram(earlier, shown);
        ASSERT_TRUE(earlier.waitForStarted(30000));
        ASSERT_TRUE(waitFor(earlier, [&] { return recordHolds(shown, R"("event":"shown")"); }))
            << earlier.readAll().toStdString();
        ::kill(pid_t(earlier.processId()), SIGTERM);
        ASSERT_TRUE(earlier.waitForFinished(60000));
    }
    QFile storedFile(windows);
    ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly)) << "the earlier run stored its windows";
    const QByteArray stored = storedFile.readAll();
    storedFile.close();
    ASSERT_TRUE(stored.contains("Untitled")) << stored.toStdString();

    const QString shared = sandbox().root() + "/Users/Shared";
    ASSERT_TRUE(QDir(shared).removeRecursively());
    {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString record = sandbox().path("windows.jsonl");
    const QString defaults = sandbox().home() + "/Library/Preferences/com.tarnwell.kestrix4RG2.plist";
    QProcess program;
    startProgram(program, record);
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(waitFor(program, [&] { return recordHolds(record, "Unable to create a link to Kestrix helper"); }))
        << program.readAll().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(15000);
    if (!ended) {
        program.kill();
        program.waitForFinished(30000);
    }
    const QString output = QString::fromUtf8(program.readAll());
    ASSERT_TRUE(ended) << "still waiting on the alert\n" << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(plistlib::read(defaults).toObject().contains("TarnkitCrashDetection")) << "ended as a quit ends it";
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("Unable to create a link to Kestrix helper"), 1) << "start-up went no further";
    ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(storedFile.readAll(), stored) << "the windows stored before stay for the next start";
}
} // namespace
} // namespace kxtest
