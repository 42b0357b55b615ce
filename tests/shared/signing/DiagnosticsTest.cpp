// The two support reports: code signing (system, a scripted developer-tools
// probe, the keychain's Apple certificates by organisation with a team's role
// markers, the authority certificates) and the destination (volume facts and
// folder checks, with a scripted resource source for the failures).

#include "shared/document/kestrixDocument.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/URLResourceValues.h"
#include "shared/signing/Xcodecheck.h"
#include "shared/signing/codesigningTeam.h"
#include "shared/signing/signingTools.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

namespace kxtest {
namespace {

// Stands in for the real developer-tools probe. The test scripts `findings` and `licence`
// beforehand, and `checks` and `mode` record afterwards how the report used the probe.
class ScriptedProbe : public Xcodecheck::Probe {
public:
    void check() override
    {
        ++checks;
        mode = shellMode();
        // The scripted findings become messages here and nowhere else, so a report that read the
        // messages without calling check() first would print none of them.
        m_messages = findings;
    }
    // The text is handed over whether or not the licence counts as active. With "69 You have not
    // agreed..." the call returns false, yet the report can still quote that text after "Xcode
    // licensed: ".
    bool XcodeLicenseActive(QString& result) override
    {
        result = licence;
        return licence == QLatin1String("YES");
    }
    QList<kx::Pair> findings;
    QString licence = QStringLiteral("YES");
    int checks = 0;
    // Stays -1 until check() has run.
    int mode = -1;
};

// Gives the expiry date as the report prints it, in year-month-day form. The expiry is
// dereferenced without a test, so the certificate must have one.
QString localDate(Security::SecCertificate& certificate)
{
    return kx::DateTime::fromMSecsSinceEpoch(certificate.expiryDate()->msecsSinceEpoch()).sqlDate();
}

class CodesigningDiagnosticsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // The report rewrites this value: "14.5 (23F79)" comes out as "macOS version 14.5 (build
        // 23f79)", with the build in lower case.
        sandbox().setEnv("KX_MACOS_VERSION", QByteArray("14.5 (23F79)"));
        makeSystemRoots();
        m_login = makeKeychain("login.keychain-db");
        importKit(m_login, {"developer-id-ca", "wwdr-ca", "developer-id-application", "apple-development"}, true);
        // A second organisation with its own team, so that the report has two groups to form and
        // one certificate that the sample team must not mark.
        LeafSpec other;
        other.organisation = QStringLiteral("Other Org");
        other.team = QStringLiteral("Z9Y8X7W6V5");
        importLeaf(m_login, makeLeaf(sandbox().path("made"), QStringLiteral("other"), other), true);
        setSearchList({m_login});
        m_probe = std::make_shared<ScriptedProbe>();
        // The maker returns the same probe each time, so `checks` adds up over the reports of one
        // test. The lambda holds its own reference to the probe until TearDown() replaces the
        // maker.
        Xcodecheck::setProbeMaker([probe = m_probe] { return probe; });
    }
    void TearDown() override
    {
        // The maker is set through a static call and is not tied to the fixture. Left in place, it
        // would give this test's scripted answers to later tests.
        Xcodecheck::setProbeMaker({});
        SandboxTest::TearDown();
    }
    // Takes the first certificate in the sorted list whose summary matches exactly, or null when
    // there is none, so callers assert on the result before dereferencing it.
    Security::SecCertificateRef offered(const QString& summary)
    {
        for (const Security::SecCertificateRef& certificate : Security::codesigningCertificatesSorted())
            if (certificate->subjectSummary() == summary)
                return certificate;
        return nullptr;
    }
    kx::security::Keychain m_login;
    std::shared_ptr<ScriptedProbe> m_probe;
};

TEST_F(CodesigningDiagnosticsTest, ReportWithATeamMarksItsSlots)
{
    // A finding prints as its number, a tab and its text, so {2, "notarytool not found"} becomes
    // "2\tnotarytool not found".
    m_probe->findings = {{1, QStringLiteral("Xcode 15.4 (15F31d) /Applications/Xcode.app")}, {2, QStringLiteral("notarytool not found")}};
    m_probe->licence = QStringLiteral("69 You have not agreed to the Xcode license agreements.");
    const auto application = offered("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
    const auto development = offered("Apple Development: Sample Dev Ltd (A1B2C3D4E5)");
    const auto other = offered("Developer ID Application: Other Org (Z9Y8X7W6V5)");
    ASSERT_TRUE(application && development && other);
    auto team = codesigningTeam::create();
    team->name = QStringLiteral("Sample Dev Ltd");
    team->ID = QStringLiteral("A1B2C3D4E5");
    // Just this one certificate is put in a role, and update() is not called. That is why its line
    // below carries "1 WA", while the development certificate of the same team has blanks where
    // the "1" would be.
    team->setCert(application);

    const QString report = signingTools::codesigningDiagnostics(team);
    // A trailing newline would add an empty last element to the split list and shift the positions
    // below that are counted from the end.
    EXPECT_FALSE(report.endsWith('\n'));
    const QStringList lines = report.split('\n');
    ASSERT_GE(lines.size(), 14) << report.toStdString();
    EXPECT_EQ(lines.mid(0, 6), QStringList({"macOS version 14.5 (build 23f79)", "Xcode and required tools check",
                                            "1\tXcode 15.4 (15F31d) /Applications/Xcode.app", "2\tnotarytool not found",
                                            "Xcode licensed: 69 You have not agreed to the Xcode license agreements.", ""}));
    // Making the team and looking up certificates must not run the tools check. The report runs it
    // once, in the synchronous shell mode.
    EXPECT_EQ(m_probe->checks, 1);
    EXPECT_EQ(m_probe->mode, Xcodecheck::kShellSynchronous);

    // Organisations in the order of the sorted list, each group closed by an empty line.
    const QString sample = "--- Sample Dev Ltd (A1B2C3D4E5)";
    const QString others = "--- Other Org (Z9Y8X7W6V5)";
    const qsizetype sampleAt = lines.indexOf(sample);
    const qsizetype otherAt = lines.indexOf(others);
    // indexOf() gives -1 for a missing heading, and index 0 is the macOS version line, so a real
    // heading has to lie above 0.
    ASSERT_GT(sampleAt, 0) << report.toStdString();
    ASSERT_GT(otherAt, 0) << report.toStdString();
    const QString applicationLine = "\u2713" "1 WA\t" + localDate(*application) + "\tlogin-db\t \"Developer ID Application\"";
    const QString developmentLine = "\u2713" "  AD\t" + localDate(*development) + "\tlogin-db\t \"Apple Development\"";
    // Two certificate lines and the closing empty line. The two are looked up with contains()
    // because their order inside the group is not part of this check.
    const QStringList sampleGroup = lines.mid(sampleAt + 1, 3);
    EXPECT_TRUE(sampleGroup.contains(applicationLine)) << report.toStdString();
    EXPECT_TRUE(sampleGroup.contains(developmentLine)) << report.toStdString();
    EXPECT_EQ(sampleGroup.last(), "");
    EXPECT_EQ(lines.mid(otherAt + 1, 2),
              QStringList({"\u2713" "  WA\t" + localDate(*other) + "\tlogin-db\t \"Developer ID Application\"", ""}));

    const qsizetype authorities = lines.indexOf("--- Intermediate authority certificates");
    // The authority section ends the report. A heading at size - 3 leaves exactly two lines after
    // it, one for each of the two authority certificates looked for below.
    ASSERT_EQ(authorities, lines.size() - 3) << report.toStdString();
    EXPECT_EQ(lines[authorities - 1], "");
    // Tick, date, keychain, quoted name, then a last field of hex digits, colons and spaces. The
    // single capture is the name. A line that does not match adds an empty string to `names`, so
    // the contains() checks fail as well.
    const QRegularExpression authorityLine("^\u2713\t\\d{4}-\\d\\d-\\d\\d\tlogin-db\t \"(.*)\"\t[0-9A-Fa-f: ]+$");
    QStringList names;
    for (const QString& line : lines.mid(authorities + 1)) {
        const auto match = authorityLine.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        names << match.captured(1);
    }
    EXPECT_TRUE(names.contains("Developer ID Certification Authority")) << report.toStdString();
    EXPECT_TRUE(names.contains("Apple Worldwide Developer Relations Certification Authority")) << report.toStdString();

    // Without a team the tag is the two letters alone.
    const QString plain = signingTools::codesigningDiagnostics(nullptr);
    EXPECT_TRUE(plain.split('\n').contains("\u2713" "WA\t" + localDate(*application) + "\tlogin-db\t \"Developer ID Application\""))
        << plain.toStdString();
    // The second report runs the check again instead of reusing the first result.
    EXPECT_EQ(m_probe->checks, 2);
}

// With no findings and no certificates, the numbered lines and the organisation groups vanish
// altogether, while the licence line, one empty line and the authority heading remain.
TEST_F(CodesigningDiagnosticsTest, OldSystemsWarnAndEmptySectionsCloseUp)
{
    // Replaces the search list from SetUp(), so the certificates in the login keychain no longer
    // reach the report.
    setSearchList({makeKeychain("empty.keychain-db")});
    m_probe->licence = QStringLiteral("YES");
    // The limit itself, 10.13.6, does not warn, and one step below it does. 10.14 has just two
    // parts but must still rank above 10.13.6.
    const struct {
        const char* version;
        bool warned;
    } cases[] = {{"10.13.5", true}, {"10.13.6", false}, {"10.14", false}};
    for (const auto& c : cases) {
        sandbox().setEnv("KX_MACOS_VERSION", QByteArray(c.version));
        const QStringList lines = signingTools::codesigningDiagnostics(nullptr).split('\n');
        QStringList expected = {"Xcode and required tools check", "Xcode licensed: YES", "", "--- Intermediate authority certificates"};
        // `expected` is compared with the report from its second line on, so prepending places the
        // warning directly after the version line and before the tools check.
        if (c.warned)
            expected.prepend("\u26A0\uFE0F Notarization requires macOS 10.13.6+, macOS 10.14 recommended");
        // These versions carry no build in parentheses, so the comparison stops at "(build " and
        // leaves open what follows.
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("macOS version %1 (build ").arg(c.version))) << lines.first().toStdString();
        EXPECT_EQ(lines.mid(1), expected) << c.version;
    }
}

// Walks the licence answer through three states of the sandbox: no Xcode folder, a folder without
// a recorded agreement, and a recorded agreement. The order matters, since each state builds on
// the files left by the one before.
TEST_F(CodesigningDiagnosticsTest, DefaultProbeAsksTheLicenceTool)
{
    // Removes the scripted maker from SetUp(), so that the calls below reach the default probe.
    Xcodecheck::setProbeMaker({});
    QString text;
    EXPECT_FALSE(Xcodecheck::XcodeLicenseActive(text));
    EXPECT_EQ(text, "1 xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer directory "
                    "'/Library/Developer/CommandLineTools' is a command line tools instance");
    // An empty folder at this path is enough to move the answer from the "1 xcode-select: error"
    // text to the "69" one.
    QDir().mkpath(sandbox().root() + "/Applications/Xcode.app");
    EXPECT_FALSE(Xcodecheck::XcodeLicenseActive(text));
    EXPECT_TRUE(text.startsWith("69 You have not agreed to the Xcode license agreements.")) << text.toStdString();
    QDir().mkpath(sandbox().root() + "/Library/Preferences");
    QFile preferences(sandbox().root() + "/Library/Preferences/com.apple.dt.Xcode.plist");
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write("<plist><dict><key>IDEXcodeVersionForAgreedToGMLicense</key><string>15.4</string></dict></plist>");
    // QFile buffers its writes, so the file has to be closed before the next question or the tool
    // could find it still empty.
    preferences.close();
    EXPECT_TRUE(Xcodecheck::XcodeLicenseActive(text));
    EXPECT_EQ(text, "YES");
    // The default probe has no checks of its own.
    const auto probe = Xcodecheck::makeProbe();
    probe->check();
    EXPECT_TRUE(probe->messages().isEmpty());
}

// Answers from the platform except for the keys it is told to fail or to answer.
class ScriptedValues : public signingTools::URLResourceValues {
public:
    // Failures are tried first, then the scripted iCloud answer, then the platform. A key listed
    // in `failing` therefore fails even while `scriptedCloud` is on, which the iCloud test relies
    // on near its end.
    bool getResourceValue(const kx::ns::Url& url, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                          kx::ns::Ref<kx::ns::Error>& error) override
    {
        if (failing.contains(key)) {
            error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, 256, QStringLiteral("No answer for ") + key);
            return false;
        }
        if (key == QLatin1String("NSURLIsUbiquitousItemKey") && scriptedCloud) {
            value = iCloud;
            return true;
        }
        return URLResourceValues::getResourceValue(url, key, value, error);
    }
    QStringList failing;
    // A flag separate from the value, because a null `iCloud` is itself an answer worth scripting:
    // the call succeeds but delivers no object.
    bool scriptedCloud = false;
    kx::ns::Ref<kx::ns::Object> iCloud;
};

class DestinationDiagnosticsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        m_document = kestrixDocument::create();
        m_values = std::make_shared<ScriptedValues>();
        signingTools::URLResourceValues::setCurrent(m_values);
    }
    void TearDown() override
    {
        // Both the value source and the fault hook are set through static calls, so they are reset
        // here, where it also happens after a failed assertion has ended the test early.
        signingTools::URLResourceValues::setCurrent(nullptr);
        kx::FileItem::setFaultHook({});
        SandboxTest::TearDown();
    }
    // Points the document at a folder. With `make` false the path is stored but nothing is
    // created, which is how the tests get a relative or missing destination.
    QString destination(const QString& path, bool make = true)
    {
        if (make)
            QDir().mkpath(path);
        m_document->destination->value("options", kx::ns::Number::withInteger(3).get());
        m_document->destination->value("path", kx::ns::String::make(path).get());
        return path;
    }
    // Builds a new report on every call, so it reflects whatever the test has just changed in the
    // hooks. The last line holds the verdict on the folder.
    QString lastLine() { return signingTools::destinationDiagnostics(m_document).split('\n').last(); }

    std::shared_ptr<kestrixDocument> m_document;
    std::shared_ptr<ScriptedValues> m_values;
};

TEST_F(DestinationDiagnosticsTest, UsableFolderShowsTheVolumeFacts)
{
    destination(sandbox().home() + "/Desktop/Out");
    const QString report = signingTools::destinationDiagnostics(m_document);
    const QStringList lines = report.split('\n');
    // One heading, twelve volume facts and one verdict make 14 lines. The heading shortens the
    // home folder to "~".
    ASSERT_EQ(lines.size(), 14) << report.toStdString();
    EXPECT_EQ(lines.first(), "--- Checking the volume for ~/Desktop/Out");
    const QStringList labels = {"IsInternal", "IsLocal", "LocalizedFormatDescription", "IsReadOnly", "SupportsExtendedSecurity",
                                "SupportsSymbolicLinks", "IsEncrypted", "IsRootFileSystem", "SupportsAccessPermissions",
                                "SupportsCasePreservedNames", "SupportsCaseSensitiveNames", "SupportsCompression"};
    for (int i = 0; i < 12; ++i) {
        const QString& line = lines[i + 1];
        EXPECT_TRUE(line.startsWith("    " + labels[i].leftJustified(26) + ": \t")) << line.toStdString();
        // The value starts after 4 spaces of indent, the label padded to 26 characters, and the 3
        // characters of ": \t", so at position 33. The longest labels, such as
        // SupportsCaseSensitiveNames, fill the 26 exactly.
        const QString value = line.mid(4 + 26 + 3);
        // Index 2 is the format description, free text that depends on the volume, so it just has
        // to be present. The other facts are plain True or False.
        if (i == 2)
            EXPECT_FALSE(value.isEmpty());
        else
            EXPECT_TRUE(value == "True" || value == "False") << line.toStdString();
    }
    EXPECT_EQ(lines.last(), "\u2713 Destination folder exists, readable, writeable, unlocked and not in iCloud.");
}

// Goes through the failures in the order a destination can meet them: none set, a relative path, a
// missing folder, and a folder whose volume cannot be determined. Each one replaces the whole
// report with a single line.
TEST_F(DestinationDiagnosticsTest, UnreachableDestinationsGiveOneLine)
{
    EXPECT_EQ(signingTools::destinationDiagnostics(m_document), "Destination error: Unable to determine the destination");
    destination("relative/out", false);
    EXPECT_EQ(signingTools::destinationDiagnostics(m_document), "Destination error: Invalid path: \"relative/out\".");
    destination(sandbox().path("Missing"), false);
    EXPECT_EQ(signingTools::destinationDiagnostics(m_document),
              "Unable to access the disk for the destination, The file \u201CMissing\u201D couldn\u2019t be opened because there is no such file.");
    destination(sandbox().path("Out"));
    // The folder exists this time, so the path checks pass and the message ends with the scripted
    // error's own text.
    m_values->failing = {"NSURLVolumeURLKey"};
    EXPECT_EQ(signingTools::destinationDiagnostics(m_document),
              "Unable to access the disk for the destination, No answer for NSURLVolumeURLKey");
}

TEST_F(DestinationDiagnosticsTest, FolderChecksTakeTheFirstProblemAndICloudHasTheLastWord)
{
    const QString out = destination(sandbox().path("Out"));
    m_values->failing = {"NSURLVolumeIsEncryptedKey"};
    const QStringList lines = signingTools::destinationDiagnostics(m_document).split('\n');
    ASSERT_EQ(lines.size(), 14);
    // A fact that cannot be read does not end the report. IsEncrypted is the seventh fact, so its
    // line at index 7 becomes a warning with the full key name, and the total stays at 14.
    EXPECT_EQ(lines[7], "  \u26A0\uFE0F NSURLVolumeIsEncryptedKey: \tNo answer for NSURLVolumeIsEncryptedKey");
    m_values->failing.clear();

    // Running as root: unreadable and read-only are emulated through the file hook.
    QStringList denied;
    // Returns an error number for the operations named in `denied` and 0 to let the rest through.
    // The list is captured by reference, so assigning to it changes the next report without
    // installing the hook again.
    kx::FileItem::setFaultHook([&denied](const QString& operation, const QString& path) {
        return denied.contains(operation) && path.endsWith("/Out") ? EACCES : 0;
    });
    const auto problem = [&](const QString& text) { return "\u26A0\uFE0F The folder \"Out\" " + text + "."; };
    denied = {"write"};
    EXPECT_EQ(lastLine(), problem("is read-only"));
    // Writing stays denied, which shows that the unreadable verdict comes ahead of the read-only
    // one. The lock is then added on top of both and comes ahead of them in turn.
    denied = {"read", "write"};
    EXPECT_EQ(lastLine(), problem("is unreadable"));
    ASSERT_TRUE(kxtest::setLocked(kx::FileItem(out), true));
    EXPECT_EQ(lastLine(), problem("is locked"));

    // iCloud replaces whatever the folder checks found.
    m_values->scriptedCloud = true;
    // The folder is still locked and its reads and writes are still denied, yet the verdict speaks
    // of iCloud alone.
    m_values->iCloud = kx::ns::Number::withBool(true);
    EXPECT_EQ(lastLine(), problem("is being synchronized with iCloud"));
    // An object that is not a number leaves the iCloud state undetermined, and the message names
    // its class. With a null object the class name is empty, so the line ends in "but a .".
    m_values->iCloud = kx::ns::String::make("yes");
    EXPECT_EQ(lastLine(), problem("Unable to determine iCloud status: Not a number, but a " + m_values->iCloud->className()));
    m_values->iCloud = nullptr;
    EXPECT_EQ(lastLine(), problem("Unable to determine iCloud status: Not a number, but a "));
    m_values->failing = {"NSURLIsUbiquitousItemKey"};
    EXPECT_EQ(lastLine(), problem("Unable to determine iCloud status: No answer for NSURLIsUbiquitousItemKey"));
    m_values->failing.clear();
    // A clear "no" from iCloud replaces nothing, so the verdict falls back to the lock that was
    // set earlier and is still in force.
    m_values->iCloud = kx::ns::Number::withBool(false);
    EXPECT_EQ(lastLine(), problem("is locked"));
    kxtest::setLocked(kx::FileItem(out), false);

    // A Trash folder is reported before anything else is looked at.
    destination(sandbox().home() + "/.Trash/Out");
    // Denied reading would otherwise give "is unreadable", so this verdict shows that the Trash
    // check comes first. The folder is again called Out, which lets problem() build the expected
    // line.
    denied = {"read"};
    EXPECT_EQ(lastLine(), problem("is in the Trash"));
}

TEST(SigningToolsPath, CodesignToolPath)
{
    EXPECT_EQ(signingTools::codesignPath, "/usr/bin/codesign");
}

} // namespace
} // namespace kxtest
