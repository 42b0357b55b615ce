// Whole wrap runs of the built kxhelper on the sample application, with the
// stand-in tools, a keychain of the certificate kit and documents saved by the
// document model: what lands at the destination is checked with the tools a
// user would reach for (codesign, lipo, plistlib), not with the helper's own
// code.

#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Sandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <csignal>

namespace kxtest {
namespace {

using wrapkit::WrapDocument;

const QString kWebIdentity = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
const QString kStoreIdentity = QStringLiteral("Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)");
const QString kDevelopmentIdentity = QStringLiteral("Apple Development: Sample Dev Ltd (A1B2C3D4E5)");
const QString kSigningHelp = QStringLiteral("troubleshooting/issuesCodeSigning.html");

// Nested code of the sample application, innermost first.
const QStringList kNestedCode = {
    QStringLiteral("Contents/Frameworks/Demo.framework"),
    QStringLiteral("Contents/PlugIns/Widget.appex"),
    QStringLiteral("Contents/Helpers/sample-tool"),
};

class WrapEndToEndTest : public SampleWrapTest {
protected:
    void SetUp() override
    {
        SampleWrapTest::SetUp();
        m_document = sandbox().path("Sample.kx4");
        m_toolbox = sandbox().toolbox();
    }

    void keychain(const QStringList& identities = wrapkit::kAllIdentities)
    {
        ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", identities), QString());
    }

    void saveDocument(WrapDocument spec)
    {
        QDir(m_document).removeRecursively();
        ASSERT_EQ(wrapkit::saveWrapDocument(m_document, spec), QString());
    }

    ProgramResult wrap(const QStringList& extra = {})
    {
        return runHelper(QStringList{m_app, "-doc", m_document, "-v"} + extra);
    }

    QString result() const { return m_out + "/Sample.app"; }
    // The copy a run that could not sign it left in its temporary folder, as
    // its log names it; empty when the log names none.
    QString keptCopy(const ProgramResult& run)
    {
        const QRegularExpressionMatch kept =
            QRegularExpression("\"Sample\\.app\" is not signed or did not pass its check: it stays in \"([^\"]+)\"")
                .match(run.outText());
        if (!kept.hasMatch())
            return {};
        QString folder = kept.captured(1);
        if (folder.startsWith("~/"))
            folder = sandbox().home() + folder.mid(1);
        return folder + "/Sample.app";
    }

    static QList<QJsonObject> records(const ProgramResult& run) { return wrapkit::errorRecords(run.outLines()); }

    static bool hasLine(const ProgramResult& run, const QString& text)
    {
        for (const QString& line : run.outLines())
            if (line.contains(text))
                return true;
        return false;
    }

    ProgramResult tool(const QString& macPath, const QStringList& arguments) const
    {
        return runProgram(m_toolbox + macPath, arguments);
    }

    // Names, kinds, link targets and contents of every item below `root`.
    static QStringList tree(const QString& root) { return wrapkit::contentTree(root, true); }

    // A property list file as JSON, read by python's plistlib.
    static QJsonObject plist(const QString& path) { return plistlib::read(path).toObject(); }

    // The slices of a Mach-O file, sorted and joined by blanks.
    QString archs(const QString& file) const
    {
        const ProgramResult run = tool("/usr/bin/lipo", {"-archs", file});
        EXPECT_TRUE(run.ok()) << run;
        QStringList names = run.outText().simplified().split(' ', Qt::SkipEmptyParts);
        names.sort();
        return names.join(' ');
    }

    // The signature of every nested item, innermost first, then of the whole
    // bundle in depth.
    void expectValidInsideOut(const QString& bundle, const QString& authority) const
    {
        for (const QString& nested : kNestedCode) {
            const ProgramResult verify = tool("/usr/bin/codesign", {"--verify", "--strict", "-v", bundle + "/" + nested});
            EXPECT_TRUE(verify.ok()) << nested.toStdString() << ": " << verify;
        }
        const ProgramResult deep = tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", "-v", bundle});
        EXPECT_TRUE(deep.ok()) << deep;
        const ProgramResult display = tool("/usr/bin/codesign", {"-d", "-vvv", bundle});
        EXPECT_TRUE(display.errText().contains("Authority=" + authority)) << display;
        EXPECT_TRUE(display.errText().contains("TeamIdentifier=A1B2C3D4E5")) << display;
    }

    // The entitlements in a signature, as the codesign tool shows them.
    QJsonObject signedEntitlements(const QString& code) const
    {
        const ProgramResult shown = tool("/usr/bin/codesign", {"-d", "--entitlements", ":-", code});
        EXPECT_TRUE(shown.ok()) << shown;
        return plistlib::readBytes(shown.out).toObject();
    }

    QStringList openedURLs() const
    {
        QStringList urls;
        QFile file(m_workspaceRecord);
        if (!file.open(QIODevice::ReadOnly))
            return urls;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                for (const QJsonValue& argument : QJsonDocument::fromJson(line).object().value("arguments").toArray())
                    urls.append(argument.toString());
        return urls;
    }

    static QMap<QString, QString> urlPairs(const QString& url)
    {
        QMap<QString, QString> pairs;
        for (const QString& pair : url.mid(6).split('&')) {
            const qsizetype at = pair.indexOf('=');
            pairs.insert(pair.left(at), QUrl::fromPercentEncoding(pair.mid(at + 1).toLatin1()));
        }
        return pairs;
    }

    QString m_document;
    QString m_toolbox;
};

// An archive unpacked into the home planted the program's preferences,
// naming a data folder of the archive's own that holds a document for the
// application with a destination and entitlements of its own (written by
// plistlib, as any other program would). A deploy without -doc does not
// follow that value: it says so, and nothing lands at the planted
// document's destination.
TEST_F(WrapEndToEndTest, APlantedDataFolderInThePreferencesIsNotFollowed)
{
    keychain();
    const QString planted = sandbox().path("kit/Data");
    const QString publicFolder = sandbox().home() + "/Public";
    ASSERT_TRUE(QDir().mkpath(publicFolder));
    m_document = planted + "/Documents/Sample.kx4";
    ASSERT_TRUE(QDir().mkpath(planted + "/Documents"));
    WrapDocument spec;
    spec.destination = publicFolder;
    spec.entitlements = {{"com.apple.security.get-task-allow", true}};
    ASSERT_NO_FATAL_FAILURE(saveDocument(spec));
    const QString preferences = sandbox().home() + "/Library/Preferences/com.tarnwell.kestrix4RG2.plist";
    ASSERT_TRUE(plistlib::write(preferences, "{'dataRepositryURL': " + plistlib::pythonString(planted) + "}"));

    const ProgramResult run = runHelper({m_app, "-deploy", "-v"});
    EXPECT_TRUE(hasLine(run, "The data folder \"" + planted + "\" named in the preferences was not chosen in Kestrix 4"))
        << run;
    EXPECT_FALSE(QFileInfo::exists(publicFolder + "/Sample.app")) << run;
}

// One deploy run per channel, each with the channel's own identity,
// architectures and languages: the result is signed inside-out by the right
// certificate, carries the document's entitlements and Info.plist values, has
// lost what the document removes, and the given application is untouched.
TEST_F(WrapEndToEndTest, DeployOnEveryChannel)
{
    keychain();
    struct Case {
        quint64 channel;
        QString identity;
        QString webArchitectures;
        QString storeArchitectures;
        QString removeLanguages;
        QString keptArchitectures;
        QString keptLanguages;
        // The document's defaults: the hardened runtime on channel 1, the App
        // Sandbox on channels 2 and 8.
        bool hardened;
    };
    const QList<Case> cases = {
        {1, kWebIdentity, "x86_64", "arm64", " fr ", "x86_64", "de en", true},
        {2, kStoreIdentity, "x86_64", "arm64", " de ", "arm64", "en fr", false},
        {8, kDevelopmentIdentity, "x86_64", "x86_64 arm64", "", "arm64 x86_64", "de en fr", false},
    };
    // A launcher script beside the main executable: its signature, with the
    // certificate chain, is larger than the attributes the file system gives a
    // file, and must neither fail the run nor leave files in the bundle.
    const QString script = m_app + "/Contents/MacOS/launch.sh";
    {
        QFile launcher(script);
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nexec \"$(dirname \"$0\")/Sample\" \"$@\"\n");
        launcher.close();
        ASSERT_TRUE(launcher.setPermissions(launcher.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }
    const QStringList original = tree(m_app);
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.channel));
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        QFile::remove(m_workspaceRecord);
        WrapDocument spec;
        spec.channel = c.channel;
        spec.destination = m_out;
        spec.architecturesWeb = c.webArchitectures;
        spec.architecturesAppStore = c.storeArchitectures;
        spec.removeLanguages = c.removeLanguages;
        spec.generalOptions = 2; // the launcher script is signed like code
        spec.infoPlist = {{"NSHumanReadableCopyright", "Wrapped for channel " + QString::number(c.channel)}};
        spec.entitlements = {{"com.apple.security.cs.allow-jit", true},
                             {"com.apple.security.files.user-selected.read-only", true}};
        saveDocument(spec);

        const ProgramResult run = wrap({"-deploy"});
        EXPECT_EQ(run.exitCode, 0) << run;
        EXPECT_TRUE(records(run).isEmpty()) << run;
        ASSERT_TRUE(QFileInfo(result()).isDir()) << run;

        expectValidInsideOut(result(), c.identity);
        const ProgramResult launcher = tool("/usr/bin/codesign", {"-d", "-vvv", result() + "/Contents/MacOS/launch.sh"});
        EXPECT_TRUE(launcher.errText().contains("Authority=" + c.identity + "\n")) << launcher;
        EXPECT_TRUE(tool("/usr/bin/codesign", {"--verify", "--strict", result() + "/Contents/MacOS/launch.sh"}).ok());
        for (const QString& item : tree(result()))
            EXPECT_FALSE(item.contains("/._") || item.startsWith("._")) << item.toStdString();
        // The web channel is assessed by Gatekeeper, which accepts a Developer
        // ID signature before notarization; the others by codesign.
        if (c.channel == 1) {
            EXPECT_TRUE(run.outLines().contains("Verify:              Accepted (Unnotarized).")) << run;
        } else {
            EXPECT_TRUE(run.outLines().contains("Verify:              Checking application against Codesign")) << run;
            EXPECT_TRUE(run.outLines().contains("Verify:              Accepted")) << run;
        }

        // Hardened-runtime exceptions stay only where the runtime is on; nested
        // code inherits the sandbox, or takes the main entitlements without it.
        const QJsonObject entitlements = signedEntitlements(result());
        EXPECT_EQ(entitlements.value("com.apple.security.files.user-selected.read-only"), QJsonValue(true));
        EXPECT_EQ(entitlements.contains("com.apple.security.cs.allow-jit"), c.hardened);
        EXPECT_EQ(entitlements.value("com.apple.security.app-sandbox").toBool(), !c.hardened);
        const QJsonObject nested = signedEntitlements(result() + "/Contents/Helpers/sample-tool");
        if (c.hardened) {
            EXPECT_EQ(nested, entitlements);
        } else {
            EXPECT_EQ(nested.value("com.apple.security.app-sandbox"), QJsonValue(true));
            EXPECT_EQ(nested.value("com.apple.security.inherit"), QJsonValue(true));
        }

        const QJsonObject info = plist(result() + "/Contents/Info.plist");
        EXPECT_EQ(info.value("NSHumanReadableCopyright").toString(), "Wrapped for channel " + QString::number(c.channel));
        EXPECT_EQ(info.value("CFBundleIdentifier").toString(), "com.example.sample");

        for (const char* executable : {"Contents/MacOS/Sample", "Contents/Frameworks/Demo.framework/Versions/A/Demo",
                                          "Contents/PlugIns/Widget.appex/Contents/MacOS/Widget"})
            EXPECT_EQ(archs(result() + "/" + executable).toStdString(), c.keptArchitectures.toStdString()) << executable;
        QStringList languages = QDir(result() + "/Contents/Resources").entryList({"*.lproj"}, QDir::Dirs);
        for (QString& language : languages)
            language.chop(6);
        EXPECT_EQ(languages.join(' ').toStdString(), c.keptLanguages.toStdString());

        EXPECT_EQ(tree(m_app), original) << "the given application is not changed";
        const QStringList urls = openedURLs();
        ASSERT_EQ(urls.size(), 1) << run;
        const auto pairs = urlPairs(urls.first());
        EXPECT_EQ(pairs.value("continue"), result());
        EXPECT_EQ(pairs.value("channel"), QString::number(c.channel));
        EXPECT_EQ(pairs.value("originalApp"), m_app);
        // Nothing is left beside the result.
        EXPECT_EQ(QDir(m_out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Sample.app"});
    }

    // The checks above see a change: a resource edited after signing breaks
    // the seal of the last result.
    QFile resource(result() + "/Contents/Resources/en.lproj/Localizable.strings");
    ASSERT_TRUE(resource.open(QIODevice::Append));
    resource.write("\"Tampered\" = \"yes\";\n");
    resource.close();
    EXPECT_FALSE(tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", result()}).ok());

    // A flipped byte in the signed script breaks its signature too.
    const QString launcher = result() + "/Contents/MacOS/launch.sh";
    QFile signedScript(launcher);
    ASSERT_TRUE(signedScript.open(QIODevice::ReadWrite));
    QByteArray bytes = signedScript.readAll();
    bytes[3] = char(bytes[3] ^ 0x01);
    signedScript.seek(0);
    signedScript.write(bytes);
    signedScript.close();
    EXPECT_FALSE(tool("/usr/bin/codesign", {"--verify", "--strict", launcher}).ok());
}

// Debug runs sign the given application in place with the development
// identity and end without verification or hand-back; scan runs change the
// signature of nothing and end after the listing.
TEST_F(WrapEndToEndTest, DebugAndScanWorkInPlace)
{
    keychain();
    WrapDocument spec;
    spec.channel = 2;
    spec.destination = m_out;
    saveDocument(spec);

    ProgramResult run = wrap({"-scan"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_EQ(run.outLines().last(), "Scan complete") << run;
    EXPECT_FALSE(tool("/usr/bin/codesign", {"--verify", m_app}).ok());
    EXPECT_TRUE(QDir(m_out).isEmpty());

    run = wrap({"-debug"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(records(run).isEmpty()) << run;
    expectValidInsideOut(m_app, kDevelopmentIdentity);
    EXPECT_FALSE(hasLine(run, "Checking application against")) << run;
    EXPECT_TRUE(QDir(m_out).isEmpty());
    EXPECT_TRUE(openedURLs().isEmpty());
}

// How a run ends when something is missing or broken.
TEST_F(WrapEndToEndTest, NoTeamSignsNothing)
{
    keychain();
    WrapDocument spec;
    spec.destination = m_out;
    spec.team = false;
    saveDocument(spec);
    const ProgramResult run = wrap({"-deploy"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(records(run).isEmpty()) << run;
    EXPECT_TRUE(hasLine(run, "None selected - no code signing will take place.")) << run;
    EXPECT_FALSE(hasLine(run, "Checking application against")) << run;
    ASSERT_TRUE(QFileInfo(result()).isDir()) << run;
    const ProgramResult verify = tool("/usr/bin/codesign", {"--verify", result()});
    EXPECT_FALSE(verify.ok()) << verify;
    EXPECT_TRUE(verify.errText().contains("not signed")) << verify;
}

// The folders beneath `root` whose names start with `prefix`.
QStringList foldersNamed(const QString& root, const QString& prefix)
{
    QStringList found;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(prefix))
            found << it.filePath();
    }
    return found;
}

// Ctrl+C in the terminal that started the program reaches the whole group,
// the helper and the tool it waits for: the run ends by that signal at once
// (nothing goes on without the program), as after a SIGTERM, and leaves its
// staging folder to the next start, which removes it; no copy is kept.
TEST_F(WrapEndToEndTest, AnInterruptEndsTheRunAsATerminationDoes)
{
    keychain();
    WrapDocument spec;
    spec.destination = m_out;
    saveDocument(spec);
    const QString started = sandbox().path("codesign.pid");
    // The stand-in does all but the first signing, which waits there.
    const QByteArray real = (toolboxSourceDir() + "/usr/bin/codesign").toUtf8();
    sandbox().replaceTool("/usr/bin/codesign",
                          "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = -s ] && { echo $$ > '" + started.toUtf8()
                              + "'; exec sleep 60; }; done\nexec '" + real + "' \"$@\"\n");
    const QString stagingPrefix = QStringLiteral("(A Document Being Saved)-");
    // The staging folders are made in the temporary folder, the sandbox's own.
    const QString temporary = QDir::tempPath();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(started);
        RunningProgram helper(builtProgram("kxhelper"), {m_app, "-doc", m_document, "-v", "-deploy"});
        ASSERT_TRUE(helper.started());
        QDeadlineTimer deadline(60000);
        while (!QFileInfo(started).size() && !deadline.hasExpired())
            helper.readLine(100);
        QFile pidFile(started);
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the run never reached its signing";
        const pid_t tool = pid_t(pidFile.readAll().trimmed().toLongLong());
        ASSERT_GT(tool, 0);
        EXPECT_FALSE(foldersNamed(temporary, stagingPrefix).isEmpty()) << "the run works in a staging folder";
        ASSERT_EQ(::kill(pid_t(helper.processId()), signal), 0);
        ::kill(tool, signal);
        const ProgramResult run = helper.finish(30000);
        EXPECT_FALSE(run.timedOut) << run;
        EXPECT_TRUE(run.crashed) << run;
        EXPECT_EQ(run.exitCode, signal) << run;
        EXPECT_TRUE(foldersNamed(temporary, QStringLiteral("Sample.app (kept by Kestrix)")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(result())) << "no release from a run that was stopped";

        const ProgramResult next = runHelper({});
        EXPECT_EQ(next.exitCode, 255) << next;
        EXPECT_EQ(foldersNamed(temporary, stagingPrefix), QStringList()) << "the next start removes what it left";
    }
}

TEST_F(WrapEndToEndTest, IdentityNotInstalledFailsTheSigning)
{
    // The App Store and development identities only: no Developer ID.
    keychain({"apple-distribution", "apple-development"});
    WrapDocument spec;
    spec.destination = m_out;
    saveDocument(spec);
    const ProgramResult run = wrap({"-deploy"});
    EXPECT_EQ(run.exitCode, 2) << run;
    const QList<QJsonObject> found = records(run);
    ASSERT_FALSE(found.isEmpty()) << run;
    EXPECT_EQ(found.first().value("type").toString(), kSigningHelp) << run;
    EXPECT_NE(found.first().value("code").toInt(), 0) << run;
    EXPECT_TRUE(hasLine(run, "Not Installed")) << run;
    // The unsigned result does not go into place: it stays in its temporary folder.
    EXPECT_FALSE(QFileInfo::exists(result())) << run;
    ASSERT_TRUE(QFileInfo(keptCopy(run)).isDir()) << run;
    EXPECT_FALSE(tool("/usr/bin/codesign", {"--verify", keptCopy(run)}).ok());

    // Run by the GUI, the same failures leave the status alone.
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    const ProgramResult fromGUI = wrap({"-deploy", "-IDE"});
    EXPECT_EQ(fromGUI.exitCode, 0) << fromGUI;
    EXPECT_FALSE(records(fromGUI).isEmpty()) << fromGUI;
}

TEST_F(WrapEndToEndTest, FrameworkChecks)
{
    keychain();
    WrapDocument spec;
    spec.destination = m_out;
    saveDocument(spec);

    // Loose files beside the versioned layout are repaired away.
    QDir(m_app).removeRecursively();
    makeSampleApp(m_app, "stray-framework-files");
    ProgramResult run = wrap({"-deploy"});
    // The removed files are not reported afterwards by cleaning or the permission reset.
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(records(run).isEmpty()) << run;
    EXPECT_FALSE(hasLine(run, "Failed to fix")) << run;
    EXPECT_FALSE(QFileInfo::exists(result() + "/Contents/Frameworks/Demo.framework/stray.txt"));
    EXPECT_FALSE(QFileInfo::exists(result() + "/Contents/Frameworks/Demo.framework/Versions/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(m_app + "/Contents/Frameworks/Demo.framework/stray.txt"));
    expectValidInsideOut(result(), kWebIdentity);

    // A framework without its executable cannot be repaired.
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    QDir(m_app).removeRecursively();
    makeSampleApp(m_app);
    ASSERT_TRUE(QFile::remove(m_app + "/Contents/Frameworks/Demo.framework/Versions/A/Demo"));
    run = wrap({"-deploy"});
    QStringList failed;
    QStringList issues;
    for (const QString& line : run.outLines()) {
        if (line.startsWith("!E:\tFailed to fix\t"))
            failed.append(line);
        if (line.startsWith("FFE "))
            issues.append(line);
    }
    // Under -v an error line comes once from the log and once directly.
    failed.removeDuplicates();
    ASSERT_EQ(failed.size(), 1) << run;
    EXPECT_TRUE(failed.first().endsWith("/Sample.app/Contents/Frameworks/Demo.framework")) << run;
    EXPECT_TRUE(issues.contains("FFE Unable to find a valid version of \"Demo\".\t")) << run;
    // The run goes on; its status is 2 only when the signing then failed.
    EXPECT_EQ(run.exitCode, records(run).isEmpty() ? 0 : 2) << run;
    // A copy that could not be signed stays in its temporary folder.
    const QString processed = records(run).isEmpty() ? result() : keptCopy(run);
    ASSERT_TRUE(QFileInfo(processed).isDir()) << run;
    const ProgramResult tool = this->tool("/usr/bin/codesign", {"--verify", "--strict", processed + "/Contents/Helpers/sample-tool"});
    EXPECT_TRUE(tool.ok()) << "the rest is still signed: " << tool;
}

// A framework copied under another folder name keeps the executable its
// Info.plist names; it is signed like any other and the bundle validates.
TEST_F(WrapEndToEndTest, FrameworkCopiedUnderAnotherName)
{
    keychain();
    WrapDocument spec;
    spec.destination = m_out;
    saveDocument(spec);
    const ProgramResult copy = runProgram("cp", {"-a", m_app + "/Contents/Frameworks/Demo.framework",
                                                 m_app + "/Contents/Frameworks/Demo1.framework"});
    ASSERT_TRUE(copy.ok()) << copy;

    const ProgramResult run = wrap({"-deploy"});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(records(run).isEmpty()) << run;
    ASSERT_TRUE(QFileInfo(result()).isDir()) << run;
    const QString copied = result() + "/Contents/Frameworks/Demo1.framework";
    const ProgramResult verify = tool("/usr/bin/codesign", {"--verify", "--strict", "-v", copied});
    EXPECT_TRUE(verify.ok()) << verify;
    expectValidInsideOut(result(), kWebIdentity);
}

TEST_F(WrapEndToEndTest, DestinationThatIsAFileEndsTheRun)
{
    keychain();
    const QString file = sandbox().path("Out/not a folder");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    WrapDocument spec;
    spec.destination = file;
    saveDocument(spec);
    const QStringList original = tree(m_app);

    const ProgramResult run = wrap({"-deploy"});
    EXPECT_EQ(run.exitCode, 1) << run;
    const QList<QJsonObject> found = records(run);
    ASSERT_EQ(found.size(), 1) << run;
    EXPECT_EQ(found.first().value("message").toString(), "Destination path is a file and not a folder \"" + file + "\".");
    EXPECT_EQ(tree(m_app), original);
    EXPECT_FALSE(tool("/usr/bin/codesign", {"--verify", m_app}).ok());
    EXPECT_TRUE(openedURLs().isEmpty());
}

} // namespace
} // namespace kxtest
