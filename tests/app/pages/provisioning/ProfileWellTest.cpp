// The provisioning profile well: profiles signed by openssl with the kit's
// certificates and decoded by the security stand-in, a login keychain filled
// from the kit, this Mac's provisioning id from the environment the
// system_profiler stand-in reads, on a manual clock two months before the
// profiles' default expiry. The well table, drags, and the action menu.
#include "app/pages/provisioning/TWProvisionProfileWell.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/WindowRegistry.h"

#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/SigningKeychain.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/signing/SecCertificate.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/ManualClock.h"
#include "platform/security/Certificate.h"
#include "platform/ui/appkit/AnimationEffect.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// SetUp puts this id in the environment as the Mac's own, and the two restricted cases differ by
// whether the profile's device list holds it.
constexpr const char* kThisMac = "00008103-001A2B3C4D5E6F70";

// Null when the PEM cannot be read, so a caller has to assert the result before using it.
Security::SecCertificateRef kitCertificate(const QString& name)
{
    auto read = kx::security::Certificate::fromFile(kxtest::fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")));
    return read ? std::make_shared<Security::SecCertificate>(*read) : nullptr;
}

// The test's moment: shortly after the kit's certificates were made, which
// is when the fixtures were built; the profiles' dates lie around it.
const QDateTime kNow = QDateTime::currentDateTimeUtc().addSecs(3600);
// Negative counts give past days. ISO text drops the milliseconds, so expected values should be
// built from this text, as relative() does, and not from kNow itself.
QString isoDays(int days)
{
    return kNow.addDays(days).toString(Qt::ISODate);
}
// Built when the program starts. kNow stands above these in the same file, so it is already
// initialised; moving it below would make both dates come from an unset moment.
const QString kExpires = isoDays(60);
const QString kExpired = isoDays(-30);

// Expected texts run through the formatter instead of being spelt out, because the dates move with
// the day of the run. The trailing Z of the ISO text makes fromString read it as UTC, so the local
// time zone does not shift the moment.
QString relative(const QString& isoDate)
{
    const QDateTime moment = QDateTime::fromString(isoDate, Qt::ISODate);
    return Tarnkit::relativeDateAndTime(kx::DateTime::fromMSecsSinceEpoch(moment.toMSecsSinceEpoch()));
}

// The colour setTextNSColor gives a label for a system colour's name.
std::optional<kx::Color> labelColour(const char* name)
{
    // A throwaway label turns the colour name into the stored text colour, so the comparison is
    // between two values that took the same path and no RGB numbers are written down.
    kx::ui::Label probe;
    AppKit::setTextNSColor(probe, AppKit::NSColor_system(name));
    return probe.textColor();
}

class ProfileWellTest : public kxtest::HostedTest {
protected:
    // Optional so that the clock starts inside SetUp and ends at a chosen point of TearDown, after
    // the window is gone.
    std::optional<kx::ManualClock> clock;
    std::shared_ptr<kx::ui::Window> win;
    // Borrowed: ownership went to the window through addControl, so the pointer is good only while
    // win lives.
    TWProvisionProfileWell* well = nullptr;
    // Counts the changed events of this well alone; further wells that a test adds to the window
    // are not included.
    int changes = 0;

    void SetUp() override
    {
        HostedTest::SetUp();
        // The expected captions are English literals, so the language is fixed before any control
        // is built.
        kx::LocalizedText::setCurrentLanguage("en");
        m_sandbox.setEnv("KX_PROVISIONING_UDID", QByteArray(kThisMac));
        // In place before the well exists, so dates are worded against kNow, which lies one hour
        // after the real time at program start.
        clock.emplace(kNow.toMSecsSinceEpoch());
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        win = window(440, 120);
        well = win->addControl(std::make_unique<TWProvisionProfileWell>());
        well->setFrame(20, 18, 400, 84);
        win->Show();
        QApplication::processEvents();
        // Attached last, so whatever building and showing the window raised is not counted and a
        // test starts from zero.
        well->changed.attach([this](TWProvisionProfileWell&) { ++changes; });
    }
    void TearDown() override
    {
        // The base SetUp may have ended early and left win null, or a test may have closed it;
        // both are passed over.
        if (win && win->isOpen())
            win->Close();
        // The window, and the well with it, goes before the dialogs and the clock that its
        // controls may still use.
        win.reset();
        // The drag cursor is application-wide state; a test that ends in mid-drag would otherwise
        // hand it to the next one.
        kx::ui::Cursors::reset();
        Tarnkit::removeInteractionDialogs();
        clock.reset();
        HostedTest::TearDown();
    }

    // Replaces the login keychain's content with the named kit entries; two empty lists leave it
    // without any. The installer returns an error text, empty on success. An ASSERT inside a
    // helper leaves only the helper, so after a failure the test body still runs on.
    void keychain(const QStringList& identities, const QStringList& certificatesOnly = {})
    {
        ASSERT_EQ(kxtest::reinstallSigningKeychain(kxtest::fixture(QStringLiteral("certs")), identities, certificatesOnly),
                  QString());
    }
    // Makes the folder first, then writes the signed file. The default name is shared, so two
    // profiles that must exist together in one test need different names. The returned path is
    // what tests compare with nativePath().
    QString profile(const profiletest::ProfileFields& fields, const QString& name = QStringLiteral("Sample.provisionprofile"))
    {
        const QString path = m_sandbox.path(QStringLiteral("Downloads/") + name);
        QDir().mkpath(QFileInfo(path).path());
        profiletest::writeProfile(path, fields);
        return path;
    }
    // The baseline that passes when the keychain holds the developer-id-application leaf: that one
    // certificate and an expiry 60 days ahead. Cases change a single aspect of it, so a failing
    // check points at that aspect.
    static profiletest::ProfileFields fields()
    {
        profiletest::ProfileFields made;
        made.certificates = {QStringLiteral("developer-id-application")};
        made.expirationDate = kExpires;
        return made;
    }
    static std::unique_ptr<QMimeData> fileData(const QString& path)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    }
    // Answers whether the well takes the drag, so the event's result is inverted.
    bool dragEnter(const QString& path)
    {
        // The drag item gets a bare pointer. Declared first, the data is destroyed last and
        // outlives the item.
        const auto data = fileData(path);
        kx::ui::DragItem item(data.get(), QPoint(100, 20));
        // The framework's answer: true refuses the drag.
        return !well->backgroundWell()->Event_DragEnter(item, 1);
    }
    // Sends the drop with no enter before it, so the drop handler has to judge the file by itself
    // and cannot lean on an earlier refusal of the drag.
    void drop(const QString& path)
    {
        const auto data = fileData(path);
        kx::ui::DragItem item(data.get(), QPoint(100, 20));
        well->backgroundWell()->Event_DropObject(item, 1);
    }
};

// ---- the well table ---------------------------------------------------------

struct WellCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold letters and
    // digits only. The table fills this struct by position, so a field added in the middle shifts
    // the rows; add it at the end with a default.
    const char* name;
    // Alters the baseline fields before the file is signed and written; rows that need no change
    // pass an empty lambda.
    std::function<void(profiletest::ProfileFields&)> edit;
    QStringList identities;
    QStringList certificatesOnly;
    // The owner's answer: refuse, and the text it leaves (none: untouched).
    bool refuse = false;
    // An engaged but empty string is not the same as none: it wipes the problem. The rows write {}
    // for none and QString() for the wiping case.
    std::optional<QString> rewrite;
    // When false the test expects the prompt in place of the profile and skips the checks on the
    // labels.
    bool shown = true;
    int changed = 1;
    // {summary}: the kit leaf's subject summary; {expired}: the relative
    // text of the expired date.
    QString line;
    bool red = false;
    // True where the line is the plain summary: the certificate details then appear as help tag.
    // With a problem on the line the tag must be empty.
    bool tooltip = false;
    QString fileName = QStringLiteral("Sample.provisionprofile");
    // May hold {expires} or {expired}. A text with neither, such as "Expires: Not stated", passes
    // through the replacements unchanged.
    QString expiry = QStringLiteral("Expires: {expires}");
};

class WellTable : public ProfileWellTest, public ::testing::WithParamInterface<WellCase> {};

TEST_P(WellTable, ShowsTheProfileWithItsFirstProblemOrItsCertificate)
{
    const WellCase& c = GetParam();
    // The keychain has to be filled before the assignment below, since that is when the
    // certificate is looked up.
    keychain(c.identities, c.certificatesOnly);
    profiletest::ProfileFields f = fields();
    c.edit(f);
    const QString path = profile(f, c.fileName);
    // Attached before the file is assigned, as the owner is asked during the assignment. The
    // handler captures locals by reference, which is fine while the well is used only within this
    // body.
    well->rejectProfile.attach([&](TWProvisionProfileWell&, provisioningProfileObject&, QString& reason) {
        if (c.rewrite)
            reason = *c.rewrite;
        // Refusal is separate from the reason: a rewritten reason with false still shows the
        // profile, with that text on its line.
        return c.refuse;
    });

    well->profileFile(kx::FileItem(path));

    const auto leaf = kitCertificate(QStringLiteral("developer-id-application"));
    ASSERT_TRUE(leaf);
    QString line = c.line;
    // replace() edits the copy in place and returns it, so the calls chain. "Profile Expired:
    // {expired}" takes the wording for a date 30 days back; rows without a placeholder keep their
    // text.
    line.replace("{summary}", leaf->subjectSummary()).replace("{expired}", relative(kExpired));
    EXPECT_EQ(changes, c.changed);
    EXPECT_EQ(well->profileFile().nativePath(), c.shown ? path : QString());
    EXPECT_EQ(well->profileIcon()->visible(), c.shown);
    EXPECT_EQ(well->dragDropLabel()->visible(), !c.shown);
    // A refused profile on an empty well leaves the labels without content to compare.
    if (!c.shown)
        return;
    EXPECT_TRUE(well->profileIcon()->image()) << "the file's Finder icon";
    // Only the last suffix is cut: both "Sample.provisionprofile" and "Sample.mobileprovision"
    // give "Sample".
    EXPECT_EQ(well->profileName()->text(), QFileInfo(c.fileName).completeBaseName());
    EXPECT_EQ(well->profileExpiryDate()->text(),
              QString(c.expiry).replace("{expires}", relative(kExpires)).replace("{expired}", relative(kExpired)));
    EXPECT_EQ(well->profileCertificateInformation()->text(), line);
    EXPECT_EQ(well->profileCertificateInformation()->textColor(), labelColour(c.red ? "systemRedColor" : "secondaryLabelColor"));
    const QString tip = well->profileCertificateInformation()->helpTag();
    if (c.tooltip) {
        // The profile's own certificate, as the profile reader gives it.
        QString error;
        // The profile is read a second time here, so the expiry comes from the certificate
        // embedded in it, while the description and serial number come from the kit's PEM; the tag
        // has to agree with both.
        const auto read = provisioningProfileObject::createWithFile(kx::FileItem(path), error);
        ASSERT_TRUE(read) << error.toStdString();
        const auto own = read->certificates().first();
        const auto end = own->expiryDate();
        // The padding after "Expires:" is part of the exact match. A certificate without an expiry
        // gives an empty value after it.
        EXPECT_EQ(tip, leaf->longDescription() + "\nExpires:       " + (end ? Tarnkit::relativeDateAndTime(*end) : QString()) +
                           "\nSerial number: " + leaf->serialNumber());
    } else {
        EXPECT_EQ(tip, QString());
    }
}

// The rows pin the order of the checks too: with a past expiry and an empty keychain, only the
// expiry is reported. The twin rows show that a certificate of another serial does not count as
// found, and that the right one suffices even when installed through the certificates-only list.
INSTANTIATE_TEST_SUITE_P(
    Profiles, WellTable,
    ::testing::Values(
        WellCase{"Valid", [](auto&) {}, {"developer-id-application"}, {}, false, {}, true, 1, "{summary}", false, true},
        WellCase{"ExpiredAndCertificateMissingReportsOnlyTheExpiry",
                 [](auto& f) { f.expirationDate = kExpired; }, {}, {}, false, {}, true, 1,
                 QStringLiteral("⚠️ Profile Expired: {expired}"), true, false, "Sample.provisionprofile",
                 "Expires: {expired}"},
        WellCase{"CertificateAbsent", [](auto&) {}, {"apple-distribution"}, {}, false, {}, true, 1,
                 QStringLiteral("⚠️ Cert not found: \"{summary}\" in the keychain."), true},
        WellCase{"TwinOfAnotherSerialOnly", [](auto&) {}, {}, {"serial-2"}, false, {}, true, 1,
                 QStringLiteral("⚠️ Cert not found: \"{summary}\" in the keychain."), true},
        WellCase{"TwinBesideTheRightSerial", [](auto&) {}, {}, {"serial-2", "developer-id-application"}, false, {}, true,
                 1, "{summary}", false, true},
        WellCase{"RestrictedWithoutThisMac",
                 [](auto& f) {
                     // The certificate is in the keychain and the expiry lies ahead, so the device
                     // list is the one thing left that can raise a problem.
                     f.restricted = true;
                     f.provisionsAllDevices = false;
                     f.devices = {"00008103-FFFFFFFFFFFFFFFF"};
                 },
                 {"developer-id-application"}, {}, false, {}, true, 1,
                 QStringLiteral("⚠️ Profile is restricted, this Mac is not included."), true},
        WellCase{"RestrictedWithThisMac",
                 [](auto& f) {
                     f.restricted = true;
                     f.provisionsAllDevices = false;
                     // Differs from the row above by this added id alone, which turns the warning
                     // into the summary. It stands second, so a match on the first entry only
                     // would not pass.
                     f.devices = {"00008103-FFFFFFFFFFFFFFFF", kThisMac};
                 },
                 {"developer-id-application"}, {}, false, {}, true, 1, "{summary}", false, true},
        WellCase{"MobileProvision", [](auto&) {}, {"developer-id-application"}, {}, false, {}, true, 1, "{summary}",
                 false, true, "Sample.mobileprovision"},
        WellCase{"NoCertificates", [](auto& f) { f.certificates = {}; }, {"developer-id-application"}, {}, false, {},
                 true, 1, QStringLiteral("⚠️ The profile holds no developer certificate."), true},
        WellCase{"NoExpiry", [](auto& f) { f.expirationDate.clear(); }, {"developer-id-application"}, {}, false, {},
                 true, 1, "{summary}", false, true, "Sample.provisionprofile", "Expires: Not stated"},
        WellCase{"OwnerRefuses", [](auto&) {}, {"developer-id-application"}, {}, true, {}, false, 0, QString(), false, false},
        WellCase{"OwnerClearsTheProblem", [](auto&) {}, {"apple-distribution"}, {}, false, QString(), true, 1,
                 "{summary}", false, true},
        WellCase{"OwnerWordsTheProblem", [](auto&) {}, {"developer-id-application"}, {}, false,
                 QStringLiteral("Wrong team."), true, 1, QStringLiteral("⚠️ Wrong team."), true}),
    [](const ::testing::TestParamInfo<WellCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileWellTest, GarbageBytesShowTheReadersErrorAndChangeNothing)
{
    keychain({"developer-id-application"});
    const QString good = profile(fields());
    // A good profile is shown first, so the checks below can tell "kept the old one" from "stayed
    // empty".
    well->profileFile(kx::FileItem(good));
    ASSERT_EQ(changes, 1);
    const QString bad = m_sandbox.path(QStringLiteral("Downloads/Broken.provisionprofile"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a signed message at all");
    // Closing flushes the bytes to disk before the well reads the file.
    out.close();
    // The answer is scripted ahead, because the dialog comes up inside the assignment below.
    interaction().pressCaption(QStringLiteral("Show \"Broken.provisionprofile\""));

    well->profileFile(kx::FileItem(bad));

    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the profile \"Broken.provisionprofile\"."));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(well->profileFile().nativePath(), good);
    EXPECT_EQ(well->profileName()->text(), QStringLiteral("Sample"));
}

TEST_F(ProfileWellTest, TheSameFileOrNoneOnAnEmptyWellChangesNothing)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    // Null on an empty well is no change, so no event is raised.
    well->profileFile(kx::FileItem());
    EXPECT_EQ(changes, 0);
    well->profileFile(kx::FileItem(path));
    // Assigning the shown path again is ignored; the count stays at 1. Choosing it through the
    // panel behaves differently, see the choose test.
    well->profileFile(kx::FileItem(path));
    EXPECT_EQ(changes, 1);
    // Cleared by the owner outside a gesture: no poof, the prompt is back.
    well->profileFile(kx::FileItem());
    // One for the assignment and one for the clearing.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(kx::ui::appkit::animationEffectWindow(), nullptr);
    EXPECT_TRUE(well->dragDropLabel()->visible());
    EXPECT_FALSE(well->profileName()->visible());
}

TEST_F(ProfileWellTest, RecheckRefreshesOnlyTheCertificateLineAndIgnoresAMissingFile)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    well->profileFile(kx::FileItem(path));
    // Read by reference at each check, so the test can change the owner's answer without attaching
    // again. The first assignment ran without this handler.
    QString extra;
    well->performAdditionalChecksOnProfile.attach(
        [&](TWProvisionProfileWell&, provisioningProfileObject&, const QList<Security::SecCertificateRef>&) { return extra; });
    extra = QStringLiteral("Team changed.");
    well->recheckProfile();
    EXPECT_EQ(well->profileCertificateInformation()->text(), QStringLiteral("⚠️ Team changed."));
    // The recheck rewrites the line but raises no changed event.
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(QFile::remove(path));
    // With the answer emptied, a recheck that ran to its end would bring back the summary. The old
    // warning still standing shows that it stopped at the missing file.
    extra.clear();
    well->recheckProfile();
    EXPECT_EQ(well->profileCertificateInformation()->text(), QStringLiteral("⚠️ Team changed."));
    EXPECT_EQ(interaction().dialogs().size(), 0);
}

// ---- drags ------------------------------------------------------------------

TEST_F(ProfileWellTest, AnAcceptableDragShowsTheRingAndTheTypeUntilItLeaves)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    ASSERT_TRUE(dragEnter(path));
    EXPECT_EQ(kx::ui::Cursors::applicationCursor(), kx::ui::CursorKind::DragCopy);
    EXPECT_TRUE(well->dropRing()->shouldDraw());
    EXPECT_TRUE(well->dragDropLabel()->bold());
    EXPECT_EQ(well->dragDropLabel()->text(), QStringLiteral("Drop the Provisioning Profile here"));

    // The leaving item carries no data and a null point, so the exit handler must work without
    // looking at either.
    kx::ui::DragItem left(nullptr, QPoint());
    well->backgroundWell()->Event_DragExit(left, 1);
    EXPECT_EQ(kx::ui::Cursors::applicationCursor(), std::nullopt);
    EXPECT_FALSE(well->dropRing()->shouldDraw());
    EXPECT_FALSE(well->dragDropLabel()->bold());
    EXPECT_EQ(well->dragDropLabel()->text(), QStringLiteral("Drag and Drop a Provision Profile file here"));
    EXPECT_TRUE(well->dragDropLabel()->visible());
    EXPECT_EQ(changes, 0);
}

TEST_F(ProfileWellTest, DropsTakeProfilesOnlyAndNeverTheShownFileAgain)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    drop(path);
    EXPECT_EQ(changes, 1);
    // The flag is back to false once the drop is handled, so a later clearing by the owner plays
    // no effect.
    EXPECT_FALSE(well->canUseAnimation);
    EXPECT_FALSE(well->dropRing()->shouldDraw());

    // The same file, also through a reference spelt in other letter case.
    EXPECT_FALSE(dragEnter(path));
    EXPECT_FALSE(dragEnter(QFileInfo(path).path() + QStringLiteral("/SAMPLE.provisionprofile")));
    EXPECT_FALSE(well->dropRing()->shouldDraw());
    // Refusing the drag is not enough: the drop handler must turn the same file away as well.
    drop(path);
    EXPECT_EQ(changes, 1);

    const QString plist = m_sandbox.path(QStringLiteral("Downloads/Info.plist"));
    QFile out(plist);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The content is a proper profile plist, but unsigned and under another suffix, so plausible
    // fields alone do not get a file accepted.
    out.write(profiletest::profilePlist(fields()));
    out.close();
    EXPECT_FALSE(dragEnter(plist));
    drop(plist);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(well->profileFile().nativePath(), path);
}

// ---- the action menu ----------------------------------------------------------

TEST_F(ProfileWellTest, TheMenuOffersTheFileItemsOnlyWhenAFileIsShown)
{
    // Fetches the menu anew at each call, as its items depend on the file shown at that moment.
    // Separators read as "-".
    auto titles = [&] {
        QStringList made;
        const auto menu = well->actionMenu();
        for (int i = 0; i < menu->Count(); ++i)
            made << menu->Item(i)->Text();
        return made;
    };
    EXPECT_EQ(titles(), QStringList{"Choose Provision Profile..."});
    keychain({"developer-id-application"});
    well->profileFile(kx::FileItem(profile(fields())));
    EXPECT_EQ(titles(), (QStringList{"Choose Provision Profile...", "-", "Get Profile Info", "Show in Finder", "-",
                                     "Remove Profile"}));
}

TEST_F(ProfileWellTest, ChooseRunsTheWholeAssignmentAndRereadsTheShownPath)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    // Counts how often the owner is consulted, which shows whether the full assignment ran, even
    // for a path already shown.
    int asked = 0;
    well->rejectProfile.attach([&](TWProvisionProfileWell&, provisioningProfileObject&, QString&) {
        ++asked;
        return false;
    });
    // The menu pick and the panel's answer are both queued before the button is pressed, since the
    // action consumes them.
    interaction().pick(QStringLiteral("Choose Provision Profile..."));
    interaction().choose({path});
    well->actionButton_Action();
    // The panel does not wait, so its answer may arrive after the action has returned; the events
    // are run before anything is checked.
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(well->canUseAnimation);
    // A sheet on the button's window, filtered to the two profile types.
    const auto& panels = interaction().questions();
    // The menu and the panel are both questions to the script, so the panel is found by kind and
    // not by position. The iterator is used up before the next interaction can lengthen the list.
    const auto panel = std::find_if(panels.begin(), panels.end(), [](const auto& q) {
        return q.kind == kxtest::ScriptedInteraction::Question::Kind::OpenPanel;
    });
    ASSERT_NE(panel, panels.end());
    EXPECT_FALSE(panel->waits);
    EXPECT_EQ(panel->parent, win->widget());
    EXPECT_EQ(panel->openPanel.allowedFileTypes,
              (QStringList{"com.apple.provisionprofile", "com.apple.mobileprovision"}));

    interaction().pick(QStringLiteral("Choose Provision Profile..."));
    interaction().choose({path});
    well->actionButton_Action();
    QApplication::processEvents();
    // The same path through the panel is read again: the owner is asked a second time and the
    // change count goes to 2, where a plain profileFile() call with that path would do nothing.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(changes, 2);

    interaction().pick(QStringLiteral("Choose Provision Profile..."));
    interaction().cancelPanel();
    well->actionButton_Action();
    QApplication::processEvents();
    // A cancelled panel leaves the count where it was.
    EXPECT_EQ(changes, 2);
}

TEST_F(ProfileWellTest, RemoveAsksAndOnlyTheDeleteButtonRaisesRemoval)
{
    keychain({"developer-id-application"});
    well->profileFile(kx::FileItem(profile(fields())));
    int removals = 0;
    bool animatedDuringRemoval = false;
    well->removeProfile.attach([&](TWProvisionProfileWell& w) {
        ++removals;
        // Sampled inside the handler, because the flag is true only during the removal and is
        // already reset when deleteConfirmed returns.
        animatedDuringRemoval = w.canUseAnimation;
        // Clearing the file here, while the flag is set, is what lets the poof play.
        w.profileFile(kx::FileItem());
    });

    // This popover is not shown; it only supplies the two buttons by which deleteConfirmed tells
    // the answers apart.
    TWConfirmDeletePopover asking;
    well->deleteConfirmed(asking, *asking.cancelButton());
    EXPECT_EQ(removals, 0);
    EXPECT_FALSE(well->canUseAnimation);

    well->deleteConfirmed(asking, *asking.deleteButton());
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(animatedDuringRemoval);
    EXPECT_FALSE(well->canUseAnimation);
    // One from showing the profile and one from the handler's clearing; the cancelled round added
    // none.
    EXPECT_EQ(changes, 2);
    EXPECT_NE(kx::ui::appkit::animationEffectWindow(), nullptr) << "the poof plays once";
    EXPECT_TRUE(well->profileFile().isNull());
}

TEST_F(ProfileWellTest, RemoveFromTheMenuAsksThroughThePopover)
{
    keychain({"developer-id-application"});
    well->profileFile(kx::FileItem(profile(fields())));
    int removals = 0;
    well->removeProfile.attach([&](TWProvisionProfileWell& w) {
        ++removals;
        w.profileFile(kx::FileItem());
    });

    interaction().pick(QStringLiteral("Remove Profile"));
    well->actionButton_Action();
    // Valid for this round only. The later rounds fetch the popover again instead of keeping this
    // pointer.
    TWConfirmDeletePopover* asking = well->confirmPopover();
    ASSERT_NE(asking, nullptr);
    EXPECT_FALSE(well->canUseAnimation) << "reset as soon as the popover shows";
    EXPECT_EQ(asking->message(), QStringLiteral("You sure you wanna remove the Provisioning Profile \"Sample\"?"));
    EXPECT_EQ(asking->explaination(), TWConfirmDeletePopover::kCaptionCannotBeUndone());
    EXPECT_EQ(asking->deleteButton()->caption(), QStringLiteral("Remove Profile"));
    asking->cancelButton()->Push();
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(changes, 1);

    // Closed by a click elsewhere: answered as cancelled.
    interaction().pick(QStringLiteral("Remove Profile"));
    well->actionButton_Action();
    ASSERT_NE(well->confirmPopover(), nullptr);
    well->confirmPopover()->closePopover();
    // Lets an answer that arrives after the close come in before the counts are checked, so a late
    // removal could not slip by.
    QApplication::processEvents();
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(well->canUseAnimation);

    interaction().pick(QStringLiteral("Remove Profile"));
    well->actionButton_Action();
    ASSERT_NE(well->confirmPopover(), nullptr);
    // Pressing the real button covers the path from the popover to the well, which the previous
    // test skips by calling deleteConfirmed itself.
    well->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(well->profileFile().isNull());
    EXPECT_NE(kx::ui::appkit::animationEffectWindow(), nullptr);
}

TEST_F(ProfileWellTest, InfoOpensTheRegisteredWindowWithTheShownFileAndDismissingDoesNothing)
{
    keychain({"developer-id-application"});
    const QString path = profile(fields());
    well->profileFile(kx::FileItem(path));
    QStringList opened;
    // The registry is shared by the whole process and the lambda refers to a local list, so the
    // hook has to be taken out before the test returns.
    WindowRegistry::instance().profileInformation.open = [&](const kx::FileItem& file) { opened << file.nativePath(); };
    interaction().pick(QStringLiteral("Get Profile Info"));
    well->actionButton_Action();
    // The second press opens the menu and picks nothing; the list of opened files must still hold
    // one entry.
    interaction().dismissMenu();
    well->actionButton_Action();
    // Cleared before the checks, so no early return can leave a hook pointing at the dead list.
    WindowRegistry::instance().profileInformation.open = nullptr;
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(well->canUseAnimation);
}

TEST_F(ProfileWellTest, Screenshot)
{
    keychain({"developer-id-application"});
    well->profileFile(kx::FileItem(profile(fields())));
    // Makes room for three wells stacked 100 apart, at 18, 118 and 218; the last ends at 302,
    // inside the height of 320.
    win->setBounds(100, 100, 440, 320);
    auto* empty = win->addControl(std::make_unique<TWProvisionProfileWell>());
    empty->setFrame(20, 118, 400, 84);
    auto* expired = win->addControl(std::make_unique<TWProvisionProfileWell>());
    expired->setFrame(20, 218, 400, 84);
    profiletest::ProfileFields old = fields();
    old.expirationDate = kExpired;
    // A file name of its own keeps this profile from overwriting the one shown in the first well.
    expired->profileFile(kx::FileItem(profile(old, QStringLiteral("Expired Tool.provisionprofile"))));
    QApplication::processEvents();
    // Checks only that something was drawn; the picture is not compared with a reference.
    EXPECT_TRUE(hasContent(screenshot(win->widget(), QStringLiteral("ProfileWell"))));
}

} // namespace
