// The check list after a full run, as the user sees it: every row's findings
// on an emulated Mac made ready the way a developer's is (Xcode installed with
// its licence agreed and its tools found, the helper link start-up makes, the
// image helpers and icon reader of the program's start-up), once on a sample
// application with defects of its own and once on the kit's signed sample
// with its identity, profile and submission account. Each list is rendered
// page by page (KX_SCREENSHOT_DIR) for people to look at.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/Program.h"
#include "tests/support/SigningKeychain.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/submission/accounts/ASKeychain.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "shared/signing/URLResourceValues.h"

#include "platform/core/ManualClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <iostream>
#include <optional>

namespace kxtest {
namespace {

const QString kAppleID = QStringLiteral("dev@example.com");
const QString kPassword = QStringLiteral("abcd-efgh-ijkl-mnop");
const QString kWebIdentity = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

// The home folder lies on the boot volume, as on most Macs; every other
// value comes from the mount table as usual.
class OnBootVolume : public signingTools::URLResourceValues {
public:
    bool getResourceValue(const kx::ns::Url& url, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                          kx::ns::Ref<kx::ns::Error>& error) override
    {
        if (key != QLatin1String("NSURLVolumeIsRootFileSystemKey"))
            return URLResourceValues::getResourceValue(url, key, value, error);
        value = kx::ns::Number::withBool(true);
        return true;
    }
};

class CheckListShot : public RunsTest {
protected:
    void SetUp() override
    {
        RunsTest::SetUp();
        // Today's date: the kit's certificates were made when the build ran.
        m_now.emplace(QDateTime::currentMSecsSinceEpoch());
        // The program's start-up: the image helpers, the icon reader and
        // the keychain pictures.
        AppKit::installImageHelpers();
        IcnsImageReader::registerReader();
        SecurityInterfaceImages::install();
        signingTools::URLResourceValues::setCurrent(std::make_shared<OnBootVolume>());
        installXcode();
        // The full probe, with the helper link start-up makes in /Users/Shared.
        const QString helper = m_sandbox.root() + "/Users/Shared/kxhelper";
        QDir().mkpath(m_sandbox.path("Helper"));
        ASSERT_TRUE(QFile::copy(fixture("macho/exe-universal"), m_sandbox.path("Helper/kxhelper")));
        ASSERT_TRUE(QFile::link(m_sandbox.path("Helper/kxhelper"), helper));
        Xcodecheck::setProbeMaker([helper]() -> std::shared_ptr<Xcodecheck::Probe> {
            return std::make_shared<Xcodecheck::ToolsProbe>(kx::FileItem(helper));
        });
    }
    void TearDown() override
    {
        if (host && host->checking)
            host->checking->wait();
        Xcodecheck::setProbeMaker({});
        signingTools::URLResourceValues::setCurrent(nullptr);
        Security::setSecurityInterfaceBundleLoader({});
        m_now.reset();
        kx::Clock::install(&clock);
        RunsTest::TearDown();
    }

    // Xcode 15.4 in /Applications, its licence agreed for that version,
    // the uploader where the probe looks when xcrun cannot name it.
    void installXcode()
    {
        const QString root = m_sandbox.root();
        const QString transporter = root + "/Applications/Xcode.app/Contents/Applications/Application Loader.app/"
                                           "Contents/itms/bin/iTMSTransporter";
        writeFile(transporter, "#!/bin/sh\n");
        QFile::setPermissions(transporter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(root + "/Applications/Xcode.app/Contents/Info.plist",
                  "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.apple.dt.Xcode</string>"
                  "<key>CFBundleName</key><string>Xcode</string></dict></plist>");
        writeFile(root + "/Applications/Xcode.app/Contents/version.plist",
                  "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>15.4</string>"
                  "<key>ProductBuildVersion</key><string>15F31d</string></dict></plist>");
        QDir().mkpath(root + "/Applications/Xcode.app/Contents/Developer/usr/bin");
        writeFile(root + "/Library/Preferences/com.apple.dt.Xcode.plist",
                  "<plist><dict><key>IDEXcodeVersionForAgreedToGMLicense</key><string>15.4</string></dict></plist>");
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static void python(const QString& script, const QStringList& arguments)
    {
        const auto ran = runProgram("python3", QStringList{"-c", script} + arguments);
        ASSERT_TRUE(ran.ok()) << ran;
    }
    ProgramResult tool(const QString& macPath, const QStringList& arguments, const RunOptions& options = {})
    {
        return runProgram(m_sandbox.toolbox() + macPath, arguments, options);
    }

    // Runs the check and lets its updates and the rows' glides arrive.
    void check()
    {
        host->runs->performChecking();
        ASSERT_TRUE(host->checking);
        QElapsedTimer patience;
        patience.start();
        while (host->checking->isRunning() && patience.elapsed() < 120000) {
            m_now->advanceMilliseconds(2);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_FALSE(host->checking->isRunning());
        for (int i = 0; i < 200; ++i) {
            m_now->advanceMilliseconds(4);
            QCoreApplication::processEvents();
        }
        // The finished run leaves the window idle, and the window then hides
        // its Results wheel (the double only holds it, over the list).
        EXPECT_FALSE(host->busy->hasUserTasks());
        host->wheelControl->setVisible(host->busy->hasUserTasks());
    }

    checkingRow* checkRow(const QString& identifier) const
    {
        for (TWStackViewItem* row : host->progressList->items)
            if (auto* check = dynamic_cast<checkingRow*>(row); check && check->identifier == identifier)
                return check;
        return nullptr;
    }
    // The message lines of a row, top to bottom.
    QStringList findings(const QString& identifier) const
    {
        QStringList lines;
        if (const checkingRow* row = checkRow(identifier))
            for (qint64 i = 0; i <= row->numberOfPoints; ++i)
                lines << (row->details(i) ? row->details(i)->text() : QStringLiteral("<none>"));
        return lines;
    }
    qint64 level(const QString& identifier) const
    {
        const checkingRow* row = checkRow(identifier);
        return row ? row->errorLevel : -1;
    }
    // Every row with its title, level and messages, for a failure's report
    // (and for the log when the pictures are kept).
    QString report() const
    {
        QString text;
        for (TWStackViewItem* row : host->progressList->items) {
            if (auto* check = dynamic_cast<checkingRow*>(row)) {
                text += "[" + check->identifier + "] " + check->itemName()->text() + " @"
                      + QString::number(check->errorLevel) + "\n";
                for (const QString& line : findings(check->identifier))
                    text += "    " + line + "\n";
            } else {
                text += wholerun::describe(row) + "\n";
            }
        }
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
            std::cout << text.toStdString();
        return text;
    }
    static bool anyContains(const QStringList& lines, const QString& part)
    {
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }

    // The list page by page as the window shows it: `name`, then
    // `name`-2, -3… for the pages below.
    void screenshots(const QString& name)
    {
        TWStackView& list = *host->progressList;
        const double page = list.height() - 40;
        int index = 1;
        for (double top = 0;; top += page, ++index) {
            list.setScrollPosition(top);
            for (int i = 0; i < 5; ++i) {
                m_now->advanceMilliseconds(4);
                QCoreApplication::processEvents();
            }
            const QImage picture =
                screenshot(window->widget(), index == 1 ? name : name + "-" + QString::number(index));
            EXPECT_TRUE(hasContent(picture));
            if (top + list.height() >= list.contentHeight() || index >= 8)
                break;
        }
        list.setScrollPosition(0);
    }

    std::optional<kx::ManualClock> m_now;
};

// A sample with defects a developer's build may well have, on a prepared Mac
// without a signing identity.
TEST_F(CheckListShot, DefectsOfTheBundleInTheirRows)
{
    const QString contents = m_app + "/Contents";
    // Beside Contents: a read-me and a link.
    writeFile(m_app + "/README", "Read me first.\n");
    ASSERT_TRUE(QFile::link("Contents/Info.plist", m_app + "/Info.plist"));
    // The Finder's notes, and a link climbing out of the bundle.
    writeFile(contents + "/Resources/.DS_Store", QByteArray(16, '\0'));
    writeFile(m_sandbox.path("In/Shared Notes.txt"), "outside\n");
    ASSERT_TRUE(QFile::link("../../../Shared Notes.txt", contents + "/Resources/Notes.txt"));
    // An Info.plist without its short version.
    python("import plistlib, sys\np = plistlib.load(open(sys.argv[1], 'rb'))\ndel p['CFBundleShortVersionString']\n"
           "plistlib.dump(p, open(sys.argv[1], 'wb'))",
           {contents + "/Info.plist"});
    QDir().mkpath(m_sandbox.path("Out"));

    auto doc = makeDocument();
    setDestination(*doc, 1, m_sandbox.path("Out"));
    check();
    screenshots("check-list-defects");
    const QString all = report();
    SCOPED_TRACE(all.toStdString());

    // The prepared Mac: Xcode found with its licence agreed, the destination
    // a plain local folder, the icon file opened (the kit's icon has only
    // the classic sizes).
    EXPECT_EQ(findings("Tools"), QStringList());
    EXPECT_EQ(checkRow("Tools")->itemName()->text(), "Xcode version: 15.4 (15F31d)");
    EXPECT_EQ(findings("destinationDisk"), QStringList());
    EXPECT_EQ(findings("destinationFolder"), QStringList());
    EXPECT_EQ(checkRow("icnsfile")->itemName()->text(), "Application Icon \"Sample.icns\"");
    EXPECT_FALSE(anyContains(findings("icnsfile"), "Unable to open the icon file"));
    EXPECT_TRUE(anyContains(findings("icnsfile"), "Missing size representations 512@1x"));
    // Each defect in its row.
    const QStringList structure = findings("bundleStructure");
    EXPECT_TRUE(anyContains(structure, "The item \"README\" cannot be in the root of the bundle."));
    EXPECT_TRUE(anyContains(structure, "The item \"Info.plist\" cannot be in the root of the bundle."));
    EXPECT_EQ(level("bundleStructure"), 5);
    EXPECT_TRUE(anyContains(findings("info.plist"), "Please fill out \"Short String Version\" on the \"General\" Page."));
    EXPECT_GE(level("info.plist"), 4);
    EXPECT_TRUE(anyContains(findings("symLinks"), "which is outside of the application bundle."));
    EXPECT_EQ(level("symLinks"), 5);
    // The Finder's notes are the wrap's to remove, not the user's.
    EXPECT_FALSE(all.contains(".DS_Store"));
    // No identity on this Mac.
    EXPECT_TRUE(anyContains(findings("codesigning"), "No codesigning identity selected"));
    // A reporting row moves up to just below the header: the last to report
    // stands first.
    EXPECT_EQ(wholerun::describe(host->progressList->item(1)), "check submission");
}

// The kit's signed sample with the document's identity, profile and account
// on a Mac that holds them.
TEST_F(CheckListShot, SignedSampleWithProfileAndAccount)
{
    m_sandbox.setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    m_sandbox.setEnv("KX_PROVISIONING_UDID", QByteArray("00008103-001A2B3C4D5E6F70"));
    ASSERT_EQ(installSigningKeychain(fixture("certs"), {"developer-id-application", "developer-id-installer"}),
              QString());
    // Signed inside out, as the wrap signs: nested code first, the app last.
    const QStringList signing = {"-f", "-s", kWebIdentity, "--timestamp", "--options", "runtime"};
    for (const QString nested : {"/Contents/Frameworks/Demo.framework/Versions/A", "/Contents/PlugIns/Widget.appex",
                                 "/Contents/Helpers/sample-tool", ""}) {
        const auto signedNow = tool("/usr/bin/codesign", signing + QStringList{m_app + nested});
        ASSERT_TRUE(signedNow.ok()) << signedNow;
    }
    const auto verified = tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", m_app});
    ASSERT_TRUE(verified.ok()) << verified;

    // The submission account: known to the notary service, its password in
    // the login keychain as the account editor stores it.
    RunOptions input;
    input.input = kPassword.toUtf8() + "\n";
    const auto added = runProgram(builtProgram("kx-notary"), {"add-account", kAppleID, kFixtureTeamID}, input);
    ASSERT_TRUE(added.ok()) << added;
    ASKeychain::setStore(nullptr);

    QDir().mkpath(m_sandbox.path("Out"));
    const QString package = m_sandbox.path("Sample.kxproj");
    QDir().mkpath(package);
    auto doc = makeDocument();
    doc->setFile(kx::FileItem(package));
    setDestination(*doc, 1, m_sandbox.path("Out"));
    doc->codesigning()->setHardenRuntime(1);
    doc->packing()->setMakeZipFile(true);
    doc->submission()->setAutoSubmit(1);
    {
        QString error;
        auto team = DocumentSigningServices::services()->createFromString(
            QStringLiteral("{\"name\":\"Sample Dev Ltd\",\"ID\":\"A1B2C3D4E5\"}"), error);
        ASSERT_TRUE(team) << error.toStdString();
        doc->codesigning()->setTeam(team);
    }
    auto account = addAccount(*doc);
    account->appleID = kAppleID;
    const auto stored = ASKeychain::store().add(
        {account->keychainIdentifier(), kAppleID, "Kestrix", ASAccount::kKeychainComment, kPassword});
    ASSERT_TRUE(stored.has_value());
    // A profile for this application and identity, valid for half a year.
    profiletest::ProfileFields fields;
    fields.applicationIdentifier = QStringLiteral("A1B2C3D4E5.com.example.sample");
    fields.certificates = {QStringLiteral("developer-id-application")};
    fields.expirationDate =
        QDateTime::currentDateTimeUtc().addDays(180).toString(Qt::ISODate);
    const QString downloaded = m_sandbox.path("Downloads/Sample.provisionprofile");
    profiletest::writeProfile(downloaded, fields);
    {
        QString error;
        ASSERT_TRUE(doc->profiles->setProfileForChannel(kx::FileItem(downloaded), 1, error)) << error.toStdString();
    }

    check();
    screenshots("check-list-signed");
    const QString all = report();
    SCOPED_TRACE(all.toStdString());

    // Signing, profile and submission pass, each with its passed lines.
    for (const QString row : {"bundleStructure", "codesigning", "provisionProfile", "executables", "symLinks", "submission"})
        EXPECT_EQ(level(row), 0) << row.toStdString();
    const QStringList signingLines = findings("codesigning");
    ASSERT_EQ(signingLines.size(), 3);
    EXPECT_TRUE(signingLines[0].startsWith("\"" + kWebIdentity + "\" - "));
    EXPECT_TRUE(signingLines[1].startsWith("\"Developer ID Certification Authority\" - "));
    const QStringList profileLines = findings("provisionProfile");
    ASSERT_EQ(profileLines.size(), 1);
    EXPECT_TRUE(profileLines[0].startsWith("Supports the Mac. Expires "));
    EXPECT_TRUE(profileLines[0].endsWith("Bundle Identifier matches. Code signing certificate matches"));
    EXPECT_EQ(findings("submission"), (QStringList{"Application code signing appears to be okay",
                                                   "Packing settings seem to be good",
                                                   "Account username and password appear to be valid"}));
    // The document asks for no entitlements: the one caution of the row.
    EXPECT_EQ(level("entitlements"), 4);
    // The password is never shown.
    EXPECT_FALSE(all.contains(kPassword));
}

} // namespace
} // namespace kxtest
