// The packing row: its notes on the chosen formats, the disk-image tools (the
// stand-in DMG Canvas and DropDMG bundles installed into the emulated
// /Applications, where the bundle-identifier lookup finds them) with their
// versions and templates, and the installer part: old minimum systems and the
// signing team.
#include "tests/app/document/preflight/SigningFixture.h"

#include "app/core/services/FileTypes1.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/core/ManualClock.h"

#include "tests/support/Program.h"
#include "tests/support/SigningKeychain.h"

#include <optional>

namespace {

using kxtest::SigningFixture;

const QString kBlocked = QStringLiteral("The path to a DMG Canvas Template is invalid. Please correct on the Packing "
                                        "Pane. Template Path: \"");

class PackingCheck : public SigningFixture {
protected:
    void SetUp() override
    {
        SigningFixture::SetUp();
        FileTypes1::start();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        runningSystem("14.5");
        m_app = sampleApp();
        setSource(m_app);
        document->setChannel(1);
    }
    void TearDown() override
    {
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        SigningFixture::TearDown();
    }

    // The emulated system's version and the start-up flag that follows it.
    void runningSystem(const QString& version)
    {
        m_sandbox.setMacOSVersion(version);
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
    }

    // A stand-in builder bundle copied into the emulated /Applications, its
    // short version rewritten unless `version` is null. Answers its path as
    // the row shows it.
    QString install(const QString& bundleName, const QString& version = {})
    {
        const QString applications = m_sandbox.root() + "/Applications";
        runTool("cp", {"-a", kxtest::toolboxSourceDir() + "/Applications/" + bundleName, applications + "/"});
        const QString bundle = applications + "/" + bundleName;
        if (!version.isNull())
            runTool("python3", {"-c",
                                "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\n"
                                "d['CFBundleShortVersionString']=sys.argv[2]\nplistlib.dump(d,open(p,'wb'))",
                                bundle + "/Contents/Info.plist", version});
        // The display form of a path: its folders joined by " ‣ ".
        return bundle.mid(1).replace(u'/', QStringLiteral(" \u2023 "));
    }

    // A DMG Canvas template in the builders' format.
    QString makeTemplate(const QString& name = QStringLiteral("Release.dmgcanvas"))
    {
        const QString folder = m_sandbox.path("Layouts/" + name);
        writePlist(folder + "/Template.plist", "{'VolumeName': 'Sample', 'Format': 'UDZO', 'Items': []}");
        return folder;
    }

    // One key of the application's Info.plist; an empty value removes it.
    void setInfoValue(const QString& key, const QString& value)
    {
        runTool("python3", {"-c",
                            "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\n"
                            "d.pop(sys.argv[2],None) if not sys.argv[3] else d.__setitem__(sys.argv[2],sys.argv[3])\n"
                            "plistlib.dump(d,open(p,'wb'))",
                            m_app + "/Contents/Info.plist", key, value});
    }

    std::shared_ptr<kxdPacking> packing() { return document->packing(); }

    QString m_app;
    bool m_bigSur = false;
};

TEST_F(PackingCheck, NotesOnFormatsAndAutoPackDecideTheVerdictBeforeTheImageCheck)
{
    const QString canvas = install("DMG Canvas.app", "3.1");
    const QString layout = makeTemplate();
    struct Case {
        const char* name;
        bool zip;
        bool image;
        bool autoPackOff;
        QStringList expected;
        bool verdict;
    };
    const QString noFormats = "error: There are no packing formats selected; Kestrix will not create any archives for "
                              "this application, select \"Packing\" from the sidebar and select the desired formats "
                              "to have Kestrix pack apps for you. @1 [Run]";
    const QString autoPackOff = "error: Auto-pack is disabled; To make zip, DMG or PKG files, you'll need to manually "
                                "select \"Pack\" from the action menu in the toolbar. @1 [Run]";
    const QString canvasPassed = "appendWithCheck: DMG Canvas 3.1 (4090) at " + canvas + " @6 [checkPackingDMG]";
    const QList<Case> cases = {
        {"nothing wanted", false, false, false, {noFormats}, false},
        {"nothing wanted, auto-pack off", false, false, true, {noFormats, autoPackOff}, false},
        {"a zip file", true, false, false, {}, true},
        {"a zip file, auto-pack off", true, false, true, {autoPackOff}, false},
        // The image check starts again from the signing verdict.
        {"an image, auto-pack off", false, true, true, {autoPackOff, canvasPassed}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        packing()->setMakeZipFile(c.zip);
        packing()->setMakeAppleInstaller(false);
        packing()->setMakeDMGFile(c.image);
        packing()->setAutoPackDisabled(c.autoPackOff);
        packing()->setDMGCanvasTemplate(layout);
        renew();
        thread->codesignAppSeemsOkay = true;
        check([](kxtest::CheckedThread& t) { t.checkPacking(); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(posted(), c.expected);
        EXPECT_EQ(thread->codesignPKGSeemsOkay, c.verdict);
    }
}

TEST_F(PackingCheck, DMGCanvasVersionAndTemplate)
{
    const QString layout = makeTemplate();
    const QString otherType = m_sandbox.path("Layouts/Notes.txt");
    writeFile(otherType, "not a template\n");
    const QString missing = m_sandbox.path("Layouts/Gone.dmgcanvas");
    struct Case {
        const char* name;
        QString version;   // null: not installed
        QString system;
        qint64 generator;
        QString templatePath;
        bool signingOkay;
        QStringList expected;   // "%1" is the bundle's shown path
        bool verdict;
    };
    const QString passed = "appendWithCheck: DMG Canvas %2 (4090) at %1 @6 [checkPackingDMG]";
    const QString tooOld = "error: Big Sur and above requires DMG Canvas 3; Please update to DMG Canvas 3 or newer,  "
                           "current version of is 2.5 (4090) at %1 @5 [checkPackingDMG]";
    const QString noNumber = "error: Unable to process the DMG Canvas version number; Sorry @1 [checkPackingDMG]";
    const auto invalid = [](const QString& path) {
        return "error: DMG Canvas Template invalid; " + kBlocked + path + "\". @5 [checkPackingDMG]";
    };
    const QList<Case> cases = {
        {"3.1 on macOS 14", "3.1", "14.5", 0, layout, true, {passed.arg("%1", "3.1")}, true},
        {"3.0 on macOS 11", "3.0", "11.0", 0, layout, true, {passed.arg("%1", "3.0")}, true},
        {"any generator but 1 is DMG Canvas", "3.1", "14.5", 2, layout, true, {passed.arg("%1", "3.1")}, true},
        {"the signing verdict carries over", "3.1", "14.5", 0, layout, false, {passed.arg("%1", "3.1")}, false},
        {"2.5 on macOS 11", "2.5", "11.0", 0, layout, true, {tooOld}, false},
        {"2.5 on macOS 11, template missing", "2.5", "11.0", 0, missing, true, {tooOld, invalid(missing)}, false},
        {"2.5 on macOS 10.15", "2.5", "10.15.7", 0, layout, true, {passed.arg("%1", "2.5")}, true},
        {"a version without a number", "v3", "14.5", 0, layout, true, {noNumber}, true},
        {"no version", "", "14.5", 0, layout, true, {noNumber}, true},
        {"no version, template blank", "", "14.5", 0, "   ", true, {noNumber, invalid("   ")}, false},
        {"a template of another type", "3.1", "14.5", 0, otherType, true, {passed.arg("%1", "3.1"), invalid(otherType)}, false},
        {"no template", "3.1", "14.5", 0, "", true, {passed.arg("%1", "3.1"), invalid("")}, false},
        {"not installed", QString(), "14.5", 0, missing, true,
         {"error: Unable to find DMG Canvas; DMG Canvas does not appear to be installed on this computer, please "
          "install it and try again, or select a different option on the \"Packing\" pane. @5 [checkPackingDMG]"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_sandbox.root() + "/Applications/DMG Canvas.app").removeRecursively();
        const QString shown = c.version.isNull() ? QString() : install("DMG Canvas.app", c.version);
        runningSystem(c.system);
        packing()->setDMGGenerator(c.generator);
        // Stored as it is: a blank path as a document from elsewhere may hold it.
        packing()->setTextAlways("DMGCanvasTemplate", c.templatePath);
        renew();
        thread->codesignAppSeemsOkay = c.signingOkay;
        check([](kxtest::CheckedThread& t) { t.checkPackingDMG(); });
        EXPECT_EQ(raised, "");
        QStringList expected;
        for (const QString& line : c.expected)
            expected << QString(line).replace("%1", shown);
        EXPECT_EQ(posted(), expected);
        EXPECT_EQ(thread->codesignPKGSeemsOkay, c.verdict);
    }
}

TEST_F(PackingCheck, DropDMGNeedsOnlyItsConfiguration)
{
    packing()->setDMGGenerator(kxdPacking::DropDMG);
    // A DMG Canvas without a template does not matter to DropDMG.
    install("DMG Canvas.app");
    const QString notFound = "error: Unable to find DropDMG; DropDMG does not appear to be installed on this computer, "
                             "please install it and try again, or select a different option on the \"Packing\" pane. "
                             "@5 [checkPackingDMG]";
    packing()->setDropDMGConfiguration("Release");
    renew();
    check([](kxtest::CheckedThread& t) {
        t.codesignAppSeemsOkay = true;
        t.checkPackingDMG();
    });
    EXPECT_EQ(posted(), QStringList{notFound});
    EXPECT_FALSE(thread->codesignPKGSeemsOkay);

    const QString shown = install("DropDMG.app");
    struct Case {
        const char* configuration;
        bool blank;
    };
    for (const Case& c : {Case{"Release", false}, Case{"  ", true}, Case{"", true}}) {
        SCOPED_TRACE(c.configuration);
        packing()->setTextAlways("DROPDMGConfiguration", c.configuration);
        renew();
        thread->codesignAppSeemsOkay = true;
        check([](kxtest::CheckedThread& t) { t.checkPackingDMG(); });
        QStringList expected{"appendWithCheck: DropDMG 3.6.8 (3680) at " + shown + " @6 [checkPackingDMG]"};
        if (c.blank)
            expected << "error: DropDMG Configuration invalid; Please select a DropDMG Configuration on the Packing "
                        "pane. If there are none listed, click on the \"Update\" button to get a list. @5 "
                        "[checkPackingDMG]";
        EXPECT_EQ(posted(), expected);
        EXPECT_EQ(thread->codesignPKGSeemsOkay, !c.blank);
    }
}

TEST_F(PackingCheck, WebsiteInstallersOnBigSurWarnAboutOldMinimumSystems)
{
    const QString noTeam = "error: Apple Installer will not be signed, and may be unusable. There is no code signing "
                           "identity set, please select one from the left hand side. @5 [checkPackingPKG]";
    const auto tooOld = [](const QString& shown) {
        return "error: Installers made on macOS 11 or newer, do not work on Mac OS X 10.11 or lower; The minimum OS "
               "is \"Mac OS X "
               + shown
               + "\". Consider using a DMG, Zip file, or macOS 10.15 (or lower) to create signed installers. Only "
                 "applies to Website distribution. @4 [checkPackingPKG]";
    };
    struct Case {
        const char* name;
        quint64 channel;
        QString system;
        QString minimum;   // empty: the key is removed
        QStringList expected;
    };
    const QList<Case> cases = {
        {"10.11.0 on the website", 1, "11.0", "10.11.0", {tooOld("10.11"), noTeam}},
        {"10.8 on the website", 1, "14.5", " 10.8 ", {tooOld("10.8"), noTeam}},
        {"10.12 on the website", 1, "11.0", "10.12", {noTeam}},
        {"none on the website", 1, "14.5", "", {tooOld(""), noTeam}},
        {"10.11.0 in the App Store", 2, "14.5", "10.11.0", {noTeam}},
        {"10.11.0 for internal release", 8, "14.5", "10.11.0", {noTeam}},
        {"10.11.0 built on macOS 10.15", 1, "10.15.7", "10.11.0", {noTeam}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runningSystem(c.system);
        setInfoValue("LSMinimumSystemVersion", c.minimum);
        document->setChannel(c.channel);
        renew();
        thread->codesignPKGSeemsOkay = true;
        check([](kxtest::CheckedThread& t) { t.checkPackingPKG(); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(posted(), c.expected);
        EXPECT_FALSE(thread->codesignPKGSeemsOkay);
    }
}

// The installer identity of the channel on keychains of the kit's identities,
// the clock one day into the life of the kit's leaves.
TEST_F(PackingCheck, TheChannelsInstallerIdentityAndItsAuthoritiesAreTested)
{
    Security::installDocumentSigningServices();
    const auto made = kx::security::Certificate::fromFile(kxtest::fixture("certs/developer-id-installer.pem"));
    ASSERT_TRUE(made);
    kx::ManualClock clock(made->notBefore().toMSecsSinceEpoch() + 24LL * 3600 * 1000);
    const QString team = QStringLiteral("{\"name\":\"Sample Dev Ltd\",\"ID\":\"A1B2C3D4E5\"}");
    QString error;
    const auto documentTeam = DocumentSigningServices::services()->createFromString(team, error);
    ASSERT_TRUE(documentTeam) << error.toStdString();
    document->codesigning()->setTeam(documentTeam);

    struct Case {
        const char* name;
        quint64 channel;
        QStringList identities;
        QStringList certificatesOnly;
        QStringList expected;   // {S} and {status}: the role's summary and status text
        bool verdict;
    };
    const QString passed = "appendWithCheck: \"{S}\" - {status} @6 [checkCertProxy]";
    const QList<Case> cases = {
        {"website", 1, {"developer-id-installer"}, {}, {passed, kxtest::authorityLine("developer-id-ca"), kxtest::authorityLine("root-ca")}, true},
        {"App Store", 2, {"mac-installer-distribution"}, {}, {passed, kxtest::authorityLine("wwdr-ca"), kxtest::authorityLine("root-ca")}, true},
        {"internal release", 8, {"mac-installer-distribution", "developer-id-installer"}, {},
         {passed, kxtest::authorityLine("wwdr-ca"), kxtest::authorityLine("root-ca")}, true},
        {"website without its installer", 1, {"developer-id-application", "mac-installer-distribution"}, {},
         {"error: Invalid identity \"Website Installer\"; Not Installed @5 [checkCertProxy]"}, false},
        {"App Store without its installer", 2, {"developer-id-installer"}, {},
         {"error: Invalid identity \"\uF8FF Store Installer\"; Not Installed @5 [checkCertProxy]"}, false},
        {"an installer without its key", 1, {}, {"developer-id-installer"},
         {"error: Certificate error \"{S}\"; Missing \"Private Key\", required for signing. @5 [checkCertProxy]"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kxtest::reinstallSigningKeychain(kxtest::fixture("certs"), c.identities, c.certificatesOnly), "");
        document->setChannel(c.channel);
        document->codesigning()->setTeam(DocumentSigningServices::services()->createFromString(team, error));
        renew();
        thread->codesignPKGSeemsOkay = true;
        check([](kxtest::CheckedThread& t) { t.checkPackingPKG(); });
        EXPECT_EQ(raised, "");

        // The role as the keychain fills it now.
        const auto filled = codesigningTeam::createFromString(team, error, codesigningTeam::Build::Application,
                                                              codesigningTeam::Listening::quiet);
        ASSERT_TRUE(filled);
        filled->update();
        const auto role = c.channel == 1 ? filled->developerIDInstaller : filled->appStoreInstaller;
        QStringList expected;
        for (QString line : c.expected)
            expected << line.replace("{S}", role->subjectSummary).replace("{status}", role->statusMessage);
        EXPECT_EQ(posted(), expected);
        EXPECT_EQ(thread->codesignPKGSeemsOkay, c.verdict);
    }
}

TEST_F(PackingCheck, TheStoreRowTestsOnlyItsInstaller)
{
    // The App Store channel always makes an installer and never an image.
    install("DMG Canvas.app", "2.0");
    runningSystem("11.0");
    document->setChannel(2);
    renew();
    thread->codesignAppSeemsOkay = true;
    check([](kxtest::CheckedThread& t) { t.checkPacking(); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(posted(), QStringList{"error: Apple Installer will not be signed, and may be unusable. There is no code "
                                    "signing identity set, please select one from the left hand side. @5 "
                                    "[checkPackingPKG]"});
    EXPECT_FALSE(thread->codesignPKGSeemsOkay);
}

} // namespace
