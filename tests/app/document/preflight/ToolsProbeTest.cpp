// The developer-tools probe on the emulated Mac's stand-ins: what each machine
// (Xcode of a given version, the command-line tools with and without Xcode)
// gives in the order of the queue, the failures by group, the uploader's copy
// inside Xcode (also one below folders named like applications), the helper
// link, the home folder's two properties, the minimum-version rule on either
// side of its date, and both shell modes.
#include "app/document/preflight/XcodeToolsProbe.h"

#include "app/progress/jobs/NotaryToolStatus.h"
#include "shared/signing/URLResourceValues.h"
#include "tests/support/Sandbox.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using Findings = QList<std::pair<qint64, QString>>;

// The home folder's volume as the test tells it.
class ScriptedVolume : public signingTools::URLResourceValues {
public:
    // Notes the key before anything else, so failed queries are recorded too. On failure only the
    // error is set and the value stays as the caller passed it; the URL plays no part.
    bool getResourceValue(const kx::ns::Url&, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                          kx::ns::Ref<kx::ns::Error>& error) override
    {
        keys << key;
        if (failWith) {
            error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, failWith, QStringLiteral("The volume is gone"));
            return false;
        }
        value = answer;
        return true;
    }
    // Handed over as it is, so a test can also supply null or an object that is not a boolean.
    kx::ns::Ref<kx::ns::Object> answer = kx::ns::Number::withBool(true);
    // Zero means success; any other number makes the query fail and becomes the error's code.
    std::int64_t failWith = 0;
    // Grows with every query, so a test that runs several probes clears it in between.
    QStringList keys;
};

// Creates missing parent folders and replaces an existing file. The file is closed on return, so a
// probe started afterwards reads all the bytes. The ASSERT leaves only this helper, not the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The volume, the clock and the notary status are shared by the whole process: they are set for
// each test here or in its body, and the volume and clock are taken out again in TearDown. Tests
// build a machine below the sandbox's root, then let run() drive one probe to its end and return
// its findings.
class ToolsProbeTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        m_volume = std::make_shared<ScriptedVolume>();
        signingTools::URLResourceValues::setCurrent(m_volume);
        // A known start value: a test can then tell a probe that set the status (2 once notarytool
        // is found) from one that left it alone.
        workplace::notaryToolStatus = 0;
        // otool knows one source version: the helper's.
        sandbox().replaceTool("/usr/bin/otool", "#!/bin/sh\ncase \"$2\" in *kxhelper*) printf '"
                                                "Load command 9\\n      cmd LC_SOURCE_VERSION\\n  cmdsize 16\\n  "
                                                "version 7.1\\n';; *) exit 1;; esac\n");
    }
    void TearDown() override
    {
        signingTools::URLResourceValues::setCurrent(nullptr);
        // Clock is given the address of a local variable of the test, so it must be taken out
        // before another test asks for the time.
        kx::Clock::install(nullptr);
        SandboxTest::TearDown();
    }

    // Joins the two texts as they are, so the Mac path has to begin with a slash.
    QString root(const QString& macPath) { return sandbox().root() + macPath; }

    // Lays down what the tests need of an Xcode: its bundle identifier, its version and build, and
    // a Developer folder. "14.3.1" and "14E300c" come back from the probe as "14.3.1 (14E300c)".
    // The place is a Mac path without a closing slash.
    void installXcode(const QString& version, const QString& build, const QString& at = "/Applications/Xcode.app")
    {
        const QString app = root(at + "/Contents");
        writeFile(app + "/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                       "<key>CFBundleIdentifier</key><string>com.apple.dt.Xcode</string></dict></plist>\n");
        writeFile(app + "/version.plist",
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>CFBundleShortVersionString</key><string>%1</string>"
                                 "<key>ProductBuildVersion</key><string>%2</string></dict></plist>\n")
                      .arg(version, build)
                      .toUtf8());
        // This folder is what the selection link points to when a test selects a certain Xcode.
        QDir().mkpath(app + "/Developer");
    }
    // The uploader's copy that the fallback finds when xcrun cannot.
    QString plantTransporter(const QString& xcode = "/Applications/Xcode.app")
    {
        // The probe looks for exactly this path inside the bundle. The host path is returned,
        // since the finding shows it with the sandbox's root in front.
        const QString path = root(xcode + "/Contents/Applications/Application Loader.app/Contents/itms/bin/iTMSTransporter");
        writeFile(path, "#!/bin/sh\n");
        return path;
    }
    QString helperLink()
    {
        const QString link = root("/Users/Shared/kxhelper");
        writeFile(sandbox().path("kxhelper-target"), "binary");
        QFile::link(sandbox().path("kxhelper-target"), link);
        return link;
    }

    // Takes a fresh probe each time: the connections below refer to local variables of this call
    // and last as long as the probe does, so the same probe must not be run again.
    Findings run(Xcodecheck::ToolsProbe& probe, int mode = Xcodecheck::kShellSynchronous)
    {
        probe.setShellMode(mode);
        int started = 0;
        int completed = 0;
        // Connected before check(), because a synchronous run may send its signals before that
        // call returns.
        QObject::connect(&probe, &Xcodecheck::ToolsProbe::started, [&] { ++started; });
        QObject::connect(&probe, &Xcodecheck::ToolsProbe::completed, [&] { ++completed; });
        QObject::connect(&probe, &Xcodecheck::ToolsProbe::response,
                         [&](Xcodecheck::cmdIDs command, qint64, const QString&) { m_commands << int(command); });
        probe.check();
        // A probe that never completes ends the loop after 60 seconds and then fails the count
        // below, instead of hanging the test.
        QDeadlineTimer deadline(60000);
        while (completed == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(completed, 1);
        // The home folder is the last command in the queue, and it stays the current one even when
        // it has nothing to report.
        EXPECT_EQ(probe.currentCommand, Xcodecheck::cmdIDs::userFolder);
        Findings findings;
        // Turned into plain pairs of number and text, which can be compared as a whole list.
        for (const kx::Pair& pair : probe.messages())
            findings.append({pair.left.toInt64(), pair.right.toString()});
        return findings;
    }

    // A found tool is reported as its path, a tab and then a single space where other findings
    // carry a version, for example ".../usr/bin/codesign", tab, space.
    static QString lookup(const QString& developer, const char* tool)
    {
        return developer + "/usr/bin/" + tool + "\t ";
    }

    std::shared_ptr<ScriptedVolume> m_volume;
    QList<int> m_commands;
};

const QString kXcodeDeveloper = QStringLiteral("/Applications/Xcode.app/Contents/Developer");

TEST_F(ToolsProbeTest, XcodeMachineInBothModesFollowsTheQueue)
{
    // A fixed day after the minimum-version rule took effect. 14.3.1 is above 13.0, so no finding
    // of that rule comes first, whatever today's date is.
    kx::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0)).toMSecsSinceEpoch());
    kx::Clock::install(&clock);
    installXcode("14.3.1", "14E300c");
    const QString transporter = plantTransporter();
    const QString link = helperLink();
    // Xcode and its tools appear under their Mac paths, while the uploader's copy and the helper
    // link carry the sandbox's root, as their variables do. The home folder adds no line, since
    // its name and volume are in order.
    const Findings expected = {
        {0, "/Applications/Xcode.app\t14.3.1 (14E300c)"},
        {0, lookup(kXcodeDeveloper, "codesign")},
        {0, lookup(kXcodeDeveloper, "codesign_allocate")},
        {0, lookup(kXcodeDeveloper, "productbuild")},
        {0, lookup(kXcodeDeveloper, "spctl")},
        {0, lookup(kXcodeDeveloper, "stapler")},
        {0, lookup(kXcodeDeveloper, "altool")},
        {0, lookup(kXcodeDeveloper, "notarytool")},
        // xcrun knows no iTMSTransporter (72): Xcode's own copy is found.
        {0, transporter + "\t "},
        {0, link + "\t7.1"},
    };
    // Both modes have to give the same list in the same order, so answers arriving later must not
    // change places.
    for (const int mode : {Xcodecheck::kShellSynchronous, Xcodecheck::kShellAsynchronous}) {
        Xcodecheck::ToolsProbe probe{kx::FileItem(link)};
        m_commands.clear();
        EXPECT_EQ(run(probe, mode), expected) << mode;
        EXPECT_EQ(probe.XcodePath, "/Applications/Xcode.app");
        EXPECT_EQ(probe.XcodeVersion, "14.3.1 (14E300c)");
        // The ids follow the queue, not their numbers: 12 belongs to notarytool, 9 to the uploader
        // and 8 to the helper.
        EXPECT_EQ(m_commands, QList<int>({1, 2, 3, 4, 5, 6, 7, 12, 9, 8}));
        EXPECT_EQ(workplace::notaryToolStatus, 2);
        // One query for each run; the list is emptied afterwards so that the second mode is
        // counted on its own.
        EXPECT_EQ(m_volume->keys, QStringList({"NSURLVolumeIsRootFileSystemKey"}));
        m_volume->keys.clear();
    }
}

TEST_F(ToolsProbeTest, CommandLineToolsWithAndWithoutXcode)
{
    const QString tools = QStringLiteral("/Library/Developer/CommandLineTools");
    // With no Xcode and no selection link, this folder becomes the active developer directory.
    QDir().mkpath(root(tools));
    const QString xcodebuildError = "xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer "
                                    "directory '" + tools + "' is a command line tools instance";
    // Without Xcode: an error, and the lookups that need Xcode fail.
    {
        Xcodecheck::ToolsProbe probe;
        const Findings findings = run(probe);
        // Stops the test before the indexed accesses below could reach past the end of the list.
        ASSERT_GE(findings.size(), 3);
        EXPECT_EQ(findings[0], std::make_pair(qint64(2), QStringLiteral("Xcode doesn't appear to be installed, Please use the App Store to install Xcode.")));
        EXPECT_EQ(findings[1], std::make_pair(qint64(1), xcodebuildError));
        // Without an Xcode the path falls back to the tools' folder. The uploader's backup
        // location is built on it, which explains the odd path in the finding with -3.
        EXPECT_EQ(probe.XcodePath, tools);
        EXPECT_TRUE(probe.XcodeVersion.isEmpty());
        EXPECT_TRUE(findings.contains(std::make_pair(qint64(2), QStringLiteral("Notarization issue: 72 xcrun: error: unable to find utility \"altool\", not a developer tool or in PATH"))))
            << findings.size();
        // No Xcode to search: the fallback cannot even make its folder.
        EXPECT_TRUE(findings.contains(std::make_pair(qint64(-3), "iTMSTransporter failed to find, even at backup location \"" + root(tools) + "/Contents/Applications/Application Loader.app/Contents/itms/bin/iTMSTransporter\".")));
        // This probe was given no helper file, and the home folder adds nothing after it.
        EXPECT_EQ(findings.last(), std::make_pair(qint64(-2), Xcodecheck::ToolsProbe::kHelperMissing));
    }
    // Xcode installed but the tools selected: the configuration warning.
    installXcode("15.4", "15F31d");
    QDir().mkpath(root("/var/db"));
    // The link decides which developer directory is active, so the tools stay selected although an
    // Xcode is now installed.
    QFile::link(root(tools), root("/var/db/xcode_select_link"));
    Xcodecheck::ToolsProbe probe;
    const Findings findings = run(probe);
    ASSERT_FALSE(findings.isEmpty());
    // A caution this time, not the 2 of a machine without Xcode.
    EXPECT_EQ(findings[0].first, 1);
    EXPECT_TRUE(findings[0].second.startsWith("Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\""));
}

TEST_F(ToolsProbeTest, AnXcodeBelowFoldersNamedLikeApplicationsIsTheOneSelected)
{
    // ".app" inside a folder's name is no application: the selected Xcode is
    // the folder whose name ends in it, and its uploader copy is found there.
    installXcode("15.4", "15F31d");
    QDir().mkpath(root("/var/db"));
    // A search for the first ".app" would cut "/Volumes/Dev.apple/Xcode.app" to
    // "/Volumes/Dev.app". The second path sets that trap twice before the real bundle.
    for (const QString folder : {"/Volumes/Dev.apple", "/Users/Shared/Old.apps/Tools.application"}) {
        SCOPED_TRACE(folder.toStdString());
        const QString xcode = folder + "/Xcode.app";
        // The Xcode in /Applications has the same version, so only the path tells which of the two
        // was taken.
        installXcode("15.4", "15F31d", xcode);
        const QString transporter = plantTransporter(xcode);
        // QFile::link does not replace an existing file, so the link of the previous pass has to
        // go first. On the first pass there is nothing to remove.
        QFile::remove(root("/var/db/xcode_select_link"));
        QFile::link(root(xcode + "/Contents/Developer"), root("/var/db/xcode_select_link"));
        Xcodecheck::ToolsProbe probe;
        const Findings findings = run(probe);
        EXPECT_EQ(probe.XcodePath, xcode);
        EXPECT_TRUE(findings.contains(std::make_pair(qint64(0), xcode + "\t15.4 (15F31d)"))) << findings.size();
        EXPECT_TRUE(findings.contains(std::make_pair(qint64(0), transporter + "\t "))) << findings.size();
    }
}

TEST_F(ToolsProbeTest, OldXcodeBeforeAndFromTheRuleDate)
{
    installXcode("12.5.1", "12E507");
    // The same 12.5.1 on two neighbouring days: a caution on 31 October 2023, an error from 1
    // November on.
    const struct {
        QDate date;
        std::pair<qint64, QString> rule;
    } cases[] = {
        {QDate(2023, 10, 31), {1, "Xcode \"13.0\" or newer will be required from November 2023"}},
        {QDate(2023, 11, 1), {2, "Xcode needs to be version \"13.0\" or newer for Notarization"}},
    };
    for (const auto& c : cases) {
        // Noon keeps the moment well away from midnight, where a shift of time zone could move it
        // to the other side of the rule's date.
        kx::ManualClock clock(QDateTime(c.date, QTime(12, 0)).toMSecsSinceEpoch());
        kx::Clock::install(&clock);
        Xcodecheck::ToolsProbe probe;
        m_commands.clear();
        const Findings findings = run(probe);
        ASSERT_GE(findings.size(), 2);
        // The rule's finding comes ahead of the version line, which is still reported as found.
        EXPECT_EQ(findings[0], c.rule);
        EXPECT_EQ(findings[1], std::make_pair(qint64(0), QStringLiteral("/Applications/Xcode.app\t12.5.1 (12E507)")));
        // The rule's finding is kept without a response.
        EXPECT_EQ(m_commands.count(1), 1);
        // The clock is a local of this pass and is about to be destroyed, so it is taken out
        // first.
        kx::Clock::install(nullptr);
    }
}

TEST_F(ToolsProbeTest, FailuresByGroupAndTheUploaderFallback)
{
    installXcode("15.4", "15F31d");
    // codesign and notarytool fail; the rest pass through to the real xcrun.
    const QString xcrun = sandbox().toolbox() + "/usr/bin/xcrun";
    // Read before the tool is replaced, since the script needs the original program to pass the
    // other lookups on to.
    const QString real = QFileInfo(xcrun).symLinkTarget();
    // Three different exit codes, because the probe treats them differently: 1 for codesign, 72
    // for notarytool and 3 for the uploader. Any other tool name falls through to exec with its
    // arguments unchanged.
    sandbox().replaceTool("/usr/bin/xcrun", ("#!/bin/sh\ncase \"$2\" in\n"
                                             "  codesign) echo 'xcrun: error: sdk is broken' >&2; exit 1;;\n"
                                             "  notarytool) echo 'xcrun: error: unable to find utility' >&2; exit 72;;\n"
                                             "  iTMSTransporter) echo 'nope' >&2; exit 3;;\n"
                                             "esac\nexec '" + real + "' \"$@\"\n").toUtf8());
    Xcodecheck::ToolsProbe probe;
    const Findings findings = run(probe);
    // The text joins the group's heading, the exit code and what the tool wrote to its error
    // output.
    EXPECT_TRUE(findings.contains(std::make_pair(qint64(2), QStringLiteral("Codesigning Issue: 1 xcrun: error: sdk is broken"))));
    // Kept as its exit code and output; the status is not touched.
    EXPECT_TRUE(findings.contains(std::make_pair(qint64(72), QStringLiteral("xcrun: error: unable to find utility"))));
    // Still the value from SetUp.
    EXPECT_EQ(workplace::notaryToolStatus, 0);
    // Not 72: no fallback, a submission error.
    EXPECT_TRUE(findings.contains(std::make_pair(qint64(2), QStringLiteral("\uF8FF App Store Submission issue: 3 nope"))));
}

TEST_F(ToolsProbeTest, HomeFolderProperties)
{
    installXcode("15.4", "15F31d");
    const QString spaced = sandbox().path("Jane Doe");
    QDir().mkpath(spaced);
    // Set before a probe exists, so that each run below takes this folder as the home folder.
    sandbox().setEnv("HOME", spaced.toUtf8());
    const QString spaceNote = "User folder name includes a space \"Jane Doe\" which can confuse the Notarization process.";
    // Each case adds its volume answer to the same note about the space. A volume on the boot
    // drive adds nothing, false adds a caution, a failed query passes its own code on (256), and a
    // string in place of a boolean gives -2.
    const struct {
        kx::ns::Ref<kx::ns::Object> answer;
        std::int64_t failWith;
        Findings tail;
    } cases[] = {
        {kx::ns::Number::withBool(true), 0, {{-1, spaceNote}}},
        {kx::ns::Number::withBool(false), 0,
         {{-1, spaceNote}, {-1, "User folder is not on the boot drive, which might confuse the Notarization process."}}},
        {nullptr, 256, {{-1, spaceNote}, {256, "Error: Getting volume information \"The volume is gone\"."}}},
        {kx::ns::String::make(QStringLiteral("yes")), 0,
         {{-1, spaceNote}, {-2, "Error checking userfolder: Not a boolean, \"NSString\"."}}},
    };
    for (const auto& c : cases) {
        m_volume->answer = c.answer;
        m_volume->failWith = c.failWith;
        Xcodecheck::ToolsProbe probe;
        const Findings findings = run(probe);
        // Compares only the end of the list: with a tail of two, the last two findings.
        EXPECT_EQ(findings.mid(findings.size() - c.tail.size()), c.tail);
        // The helper's finding stands right before them.
        EXPECT_EQ(findings.at(findings.size() - c.tail.size() - 1).first, -2);
    }
}

} // namespace
} // namespace kxtest
