// The profile information window: profiles signed by openssl with the kit's
// certificates (extra entitlements put into the fixture's property list),
// decoded by the security stand-in; a login keychain from the kit; this
// Mac's provisioning id from the environment the system_profiler stand-in
// reads. The XML page is compared by plistlib with what openssl itself
// decodes from the same file. Both pages are kept as pictures.
#include "app/pages/provisioning/provisionProfileInformation.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/core/services/SecurityInterfaceImages.h"

#include "tests/app/controls/ControlsKit.h"
#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/SigningKeychain.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>

namespace kxtest {
namespace {

using Window = provisionProfileInformation;

// Writes provisioning profiles into the sandbox, opens them as information windows and reads the
// controls back. A profile starts as fields(), becomes a property list that profile() patches and
// has signed, and reaches the window through open(), which keeps it in the fixture for TearDown to
// close. The keychain, locale, clock and this device id are set before a window is made, because
// the expected texts depend on them. The id is also what the device tests put into their lists.
constexpr const char* kThisMac = "00008103-001A2B3C4D5E6F70";
// Taken once at program start, so the clock and the expiration dates derived from it agree however
// long the run takes. A start at 12:00 UTC gives 13:00 here, and fields() expires 60 days after
// that.
const QDateTime kInformationNow = QDateTime::currentDateTimeUtc().addSecs(3600);

// Entitlements of every kind the rows tell apart, after the fixture's own.
const QString kMoreEntitlements = QStringLiteral(
    "\t\t<key>test.yes</key>\n\t\t<true/>\n"
    "\t\t<key>test.no</key>\n\t\t<false/>\n"
    "\t\t<key>test.five</key>\n\t\t<real>5.0</real>\n"
    "\t\t<key>test.grouped</key>\n\t\t<real>1234.5</real>\n"
    "\t\t<key>test.minus</key>\n\t\t<real>-2.0</real>\n"
    "\t\t<key>test.count</key>\n\t\t<integer>42</integer>\n"
    "\t\t<key>test.list</key>\n\t\t<array>\n\t\t\t<string>a</string>\n\t\t\t<string>b</string>\n\t\t</array>\n"
    "\t\t<key>test.empty</key>\n\t\t<array/>\n"
    "\t\t<key>test.nested</key>\n\t\t<dict>\n\t\t\t<key>x</key>\n\t\t\t<string>y</string>\n\t\t</dict>\n"
    "\t\t<key>test.when</key>\n\t\t<date>2026-01-02T03:04:05Z</date>\n");

class ProfileInformationTest : public HostedTest {
protected:
    // Optional so that SetUp can start a fresh clock at kInformationNow and TearDown can end it at
    // a fixed point.
    std::optional<kx::ManualClock> clock;
    // open() hands out a reference to the window held here. Assigning or resetting this pointer
    // can therefore end the window behind an earlier reference.
    std::shared_ptr<Window> shown;

    void SetUp() override
    {
        HostedTest::SetUp();
        startKitAt(m_sandbox, QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        kx::LocalizedText::setCurrentLanguage("en");
        // The tests compare literal texts such as "1,234.50", so the grouping and decimal signs
        // must not depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_sandbox.setEnv("KX_PROVISIONING_UDID", QByteArray(kThisMac));
        clock.emplace(kInformationNow.toMSecsSinceEpoch());
        Tarnkit::installInteractionDialogs();
        SecurityInterfaceImages::install();
        // Just one identity goes into the keychain while fields() names two certificates. That
        // gives the certificate list one entry that is found and one that is not. The helper
        // returns an error text, empty on success.
        ASSERT_EQ(reinstallSigningKeychain(fixture(QStringLiteral("certs")), {QStringLiteral("developer-id-application")}),
                  QString());
    }
    void TearDown() override
    {
        // A test may have closed its window already or never have opened one, so both are checked
        // first.
        if (shown && shown->isOpen())
            shown->Close();
        shown.reset();
        // Events left over from closing run now, while the dialogs and the clock are still in
        // place.
        QApplication::processEvents();
        Tarnkit::removeInteractionDialogs();
        // The default locale belongs to the whole process and would otherwise carry over into
        // later tests.
        QLocale::setDefault(QLocale::c());
        clock.reset();
        Tarnkit::setConsoleProgram(false);
        HostedTest::TearDown();
    }

    static profiletest::ProfileFields fields()
    {
        profiletest::ProfileFields made;
        // The order matters: the certificate list shows them in this order, row 0 the Developer ID
        // and row 1 the distribution certificate.
        made.certificates = {QStringLiteral("developer-id-application"), QStringLiteral("apple-distribution")};
        made.expirationDate = kInformationNow.addDays(60).toString(Qt::ISODate);
        return made;
    }
    QString profile(const profiletest::ProfileFields& f, const QString& name = QStringLiteral("Sample.provisionprofile"))
    {
        QString plist = QString::fromUtf8(profiletest::profilePlist(f));
        const QString open = QStringLiteral("\t<key>Entitlements</key>\n\t<dict>\n");
        // The extra entries go in directly after the dictionary opens, ahead of the fixture's own,
        // which is why the expected rows begin with test.yes and end with the identifiers. If the
        // opening text were not found, replace() would change nothing and the extra rows would be
        // missing.
        plist.replace(open, open + kMoreEntitlements);
        const QString path = m_sandbox.path(QStringLiteral("Downloads/") + name);
        QDir().mkpath(QFileInfo(path).path());
        // Signing comes last because the signature covers the patched text.
        profiletest::writeProfile(path, plist.toUtf8());
        return path;
    }
    // Meant for profiles that decode, since it returns a reference. The test for an unreadable
    // file calls createWithProfile itself to see the null result.
    Window& open(const QString& path)
    {
        shown = Window::createWithProfile(kx::FileItem(path));
        EXPECT_TRUE(shown);
        QApplication::processEvents();
        return *shown;
    }
    // Every row of a list as its cells joined with " | ".
    static QStringList rows(const TWListboxForAqua& list)
    {
        QStringList made;
        for (int row = 0; row < list.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list.columnCount(); ++column)
                cells << list.cell(row, column);
            made << cells.join(QStringLiteral(" | "));
        }
        return made;
    }
};

TEST_F(ProfileInformationTest, TheSummaryShowsApplicationValidityPlatformsAndEntitlements)
{
    Window& w = open(profile(fields()));

    EXPECT_EQ(w.title(), QStringLiteral("Sample.provisionprofile"));
    EXPECT_EQ(w.applicationName()->text(), QStringLiteral("Sample Tool (com.example.tool)"));
    // fields() sets no creation date, so this one is the profile fixture's own.
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05Z"), Qt::ISODate);
    // Parsed back from the text and not taken from kInformationNow, because Qt::ISODate drops the
    // milliseconds and the profile holds the text form.
    const QDateTime expires = QDateTime::fromString(fields().expirationDate, Qt::ISODate);
    EXPECT_EQ(w.profileCreated()->text(),
              Tarnkit::abbreviatedDateAndTime(kx::DateTime::fromMSecsSinceEpoch(created.toMSecsSinceEpoch())) + " ~ " +
                  Tarnkit::abbreviatedDateAndTime(kx::DateTime::fromMSecsSinceEpoch(expires.toMSecsSinceEpoch())));
    EXPECT_EQ(w.profilePlatorms()->text(), QStringLiteral("OSX; iOS"));
    // 5.0 loses its decimals while 1234.5 is filled up to two. The empty array keeps its row with
    // a blank value, unlike the nested dictionary.
    EXPECT_EQ(rows(*w.entitlements()),
              (QStringList{"test.yes | YES", "test.no | NO", "test.five | 5", "test.grouped | 1,234.50",
                           "test.minus | -2", "test.count | 42", "test.list | \"a\"; \"b\"", "test.empty | ",
                           "application-identifier | A1B2C3D4E5.com.example.tool",
                           "com.apple.developer.team-identifier | A1B2C3D4E5"}))
        << "the dictionary and the date get no row";
    EXPECT_EQ(w.tLabel(0)->text(), QStringLiteral("Application Name:"));
    EXPECT_EQ(w.tLabel(1)->text(), QStringLiteral("Valid Through"));
}

TEST_F(ProfileInformationTest, NumbersFollowTheMaskWithWholeNumbersLosingTheirDecimals)
{
    struct Case {
        double value;
        const char* text;
    } const cases[] = {{5.0, "5"}, {1234.5, "1,234.50"}, {-2.0, "-2"}, {0.25, ".25"}, {1234567.891, "1,234,567.89"},
                       {0.0, "0"}};
    // A fraction below one has no leading zero, so 0.25 gives ".25", yet 0.0 counts as whole and
    // gives "0". 1234567.891 is rounded to two decimals.
    for (const Case& c : cases)
        EXPECT_EQ(Window::decimalText(c.value), QString::fromLatin1(c.text)) << c.value;
    QString text;
    // The variant keeps float and double apart, and the false result is what tells the caller to
    // add no row.
    EXPECT_FALSE(Window::entitlementText(kx::Variant(1.5f), text))
        << "a single-precision number gets no row";
}

TEST_F(ProfileInformationTest, CertificatesAreLookedUpInTheKeychainsWithTheirTrust)
{
    Window& w = open(profile(fields()));
    const TWListboxForAqua& list = *w.certificateList();
    // An ASSERT, because the cell reads below need both rows to exist.
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(list.cell(0, 0).startsWith(QStringLiteral("Developer ID Application: Sample Dev Ltd")));
    // The name appears even though this certificate was not put into the keychain.
    EXPECT_TRUE(list.cell(1, 0).startsWith(QStringLiteral("Apple Distribution: ")));
    EXPECT_TRUE(list.cell(0, 1).contains(QStringLiteral(" at ")));
    const QStringList tip = list.cellHelpTag(0, 0).split(u'\n');
    ASSERT_EQ(tip.size(), 4) << list.cellHelpTag(0, 0).toStdString();
    EXPECT_TRUE(tip[1].startsWith(QStringLiteral("Serial number: ")));
    EXPECT_TRUE(tip[2].startsWith(QStringLiteral("On Keychain: login")));
    EXPECT_EQ(tip[3], QStringLiteral("Trusted: YES"));
    EXPECT_EQ(list.cellHelpTag(1, 0), QStringLiteral("Certificate not found on this machine."));
    EXPECT_TRUE(list.RowImageAt(0));
    EXPECT_TRUE(list.RowImageAt(1));
}

TEST_F(ProfileInformationTest, WithoutDevicesTheEntitlementsTakeTheDeviceListsPlace)
{
    Window& w = open(profile(fields()));
    EXPECT_FALSE(w.restrictedDevicesList()->visible());
    EXPECT_EQ(w.entitlements()->top(), 226);
    // 226 + 254 puts the lower edge at 480. With a device list the top is 324 instead, 98 further
    // down.
    EXPECT_EQ(w.entitlements()->height(), 254);
}

TEST_F(ProfileInformationTest, DevicesMarkThisMacInAnyLetterCaseOrWarnWhenItIsMissing)
{
    profiletest::ProfileFields listed = fields();
    listed.restricted = true;
    // The second id is this Mac's in lower case. It must match all the same, and the row must keep
    // the profile's spelling with the suffix added.
    listed.devices = {QStringLiteral("00008103-FFFFFFFFFFFFFFFF"), QString::fromLatin1(kThisMac).toLower()};
    Window& with = open(profile(listed));
    EXPECT_TRUE(with.restrictedDevicesList()->visible());
    EXPECT_EQ(rows(*with.restrictedDevicesList()),
              (QStringList{"00008103-FFFFFFFFFFFFFFFF", QString::fromLatin1(kThisMac).toLower() + " (this Mac)"}));
    EXPECT_EQ(with.restrictedDevicesList()->heading(0), QStringLiteral("Restricted Devices List"));
    EXPECT_EQ(with.entitlements()->top(), 324);

    // One foreign device, then no device at all. The restricted flag stays set from above, so an
    // empty list still warns, with 0 rows.
    for (const QStringList& devices : {QStringList{QStringLiteral("00008103-FFFFFFFFFFFFFFFF")}, QStringList{}}) {
        listed.devices = devices;
        // open() replaces the held window, so the current one is closed first; the earlier
        // reference is not used after this.
        shown->Close();
        Window& without = open(profile(listed, QStringLiteral("Other.provisionprofile")));
        EXPECT_EQ(without.restrictedDevicesList()->rowCount(), devices.size());
        EXPECT_EQ(without.restrictedDevicesList()->heading(0),
                  QStringLiteral("Restricted Devices List - ⚠️ Current Mac not found in this list."));
    }
}

TEST_F(ProfileInformationTest, TheXmlPageHoldsWhatOpensslDecodes)
{
    const QString path = profile(fields());
    Window& w = open(path);
    w.SegmentedButton1()->clickSegment(1);
    EXPECT_EQ(w.TabPanel1()->value(), 1);

    const QString ours = m_sandbox.path(QStringLiteral("ours.plist"));
    QFile out(ours);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(w.TextArea1()->text().toUtf8());
    // Closed before the comparison so that buffered text is on disk when the file is read by path.
    out.close();
    QProcess openssl;
    // -noverify skips the check of the signer's certificate chain, which the kit's certificates
    // need not pass; the content is still decoded and written to standard output.
    openssl.start(QStringLiteral("openssl"), {"cms", "-verify", "-noverify", "-inform", "DER", "-in", path});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    const QString theirs = m_sandbox.path(QStringLiteral("theirs.plist"));
    QFile decoded(theirs);
    ASSERT_TRUE(decoded.open(QIODevice::WriteOnly));
    decoded.write(openssl.readAllStandardOutput());
    decoded.close();

    EXPECT_TRUE(w.TextArea1()->text().startsWith(QStringLiteral("<?xml")));
    // Parsed values are compared, so a difference in layout between the two files does not count.
    EXPECT_EQ(plistlib::pythonValue(ours), plistlib::pythonValue(theirs));
}

TEST_F(ProfileInformationTest, AnUnreadableFileShowsTheErrorBoxAndMakesNoWindow)
{
    const QString bad = m_sandbox.path(QStringLiteral("Downloads/Broken.provisionprofile"));
    QDir().mkpath(QFileInfo(bad).path());
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a signed message at all");
    out.close();
    // The answer is set up before the call because the error box appears while createWithProfile
    // is running.
    interaction().pressCaption(QStringLiteral("Show \"Broken.provisionprofile\""));
    EXPECT_FALSE(Window::createWithProfile(kx::FileItem(bad)));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to read the file \"Broken.provisionprofile\"."));
    // The explanation carries the name of the method that failed.
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains(QStringLiteral("provisionProfileInformation.createWithProfile")));
}

TEST_F(ProfileInformationTest, WindowsAreIndependentCentreTheirSegmentsAndCloseAtOnceWhenQuitting)
{
    const QString path = profile(fields());
    const auto first = Window::createWithProfile(kx::FileItem(path));
    // The same path is opened twice on purpose: a second window must appear, not the first one
    // again.
    const auto second = Window::createWithProfile(kx::FileItem(path));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->tabbingMode(), 2);
    first->setWidth(800);
    QApplication::processEvents();
    // The resize handler is called directly so that centring does not hang on when the event
    // arrives. With a control 201 wide, (800 - 201) / 2 = 299.5 is floored to 299.
    first->Event_Resized();
    EXPECT_EQ(first->SegmentedButton1()->left(), std::floor((800 - first->SegmentedButton1()->width()) / 2.0));
    EXPECT_EQ(second->width(), 600);
    // False means that the close is not cancelled.
    EXPECT_FALSE(first->Event_CancelClose(true)) << "quitting closes at once";
    // These windows are not held in the fixture, so TearDown would not close them.
    first->Close();
    second->Close();
}

TEST_F(ProfileInformationTest, ScreenshotsOfBothPages)
{
    profiletest::ProfileFields listed = fields();
    listed.restricted = true;
    listed.devices = {QStringLiteral("00008103-FFFFFFFFFFFFFFFF"), QString::fromLatin1(kThisMac)};
    Window& w = open(profile(listed));
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("ProfileInformationSummary"))));
    w.SegmentedButton1()->clickSegment(1);
    // Lets the page switch take effect before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("ProfileInformationXML"))));
}

} // namespace
} // namespace kxtest
