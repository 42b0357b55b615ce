// The row "provisionProfile": profiles signed by openssl with the kit's
// certificates, stored in a document package in the sandbox and decoded by
// the security stand-in; this Mac's provisioning id comes from the
// system_profiler stand-in. The clock stands two months before the profiles'
// default expiry.
#include "tests/app/document/preflight/SigningFixture.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"

#include "platform/core/ManualClock.h"
#include "platform/security/Certificate.h"
#include "platform/foundation/String.h"

#include "tests/support/ProfileFixtures.h"

#include <cerrno>
#include <optional>

namespace kxtest {
namespace {

// Runs checkProvisionProfile() against profiles made for each case and compares every posted line,
// logs included, with the expected text. A case stores a profile in the document, renews the
// thread, lets earlierRows() fill in the signing identity and bundle plist that the check reads,
// then calls run(). The parameterised table covers profiles that can be read, where one problem
// does not stop the other rules. The plain tests after it cover what ends the check early, where a
// passed line must not appear. Dates are shown relative to the present, so the expected texts hold
// only while the fixture's manual clock stands.
constexpr const char* kThisMac = "00008103-001A2B3C4D5E6F70";
const QString kName = QStringLiteral("Sample Developer ID");

// The text a date of a profile shows in the row.
QString relative(const QString& isoDate)
{
    // The Z in the given text makes this a UTC moment, so the result does not depend on the
    // machine's time zone. The wording comes from the same formatter family the expected
    // certificate date uses, and it changes with the clock, so call this only after SetUp.
    const QDateTime moment = QDateTime::fromString(isoDate, Qt::ISODate);
    return Tarnkit::relativeDateAndTime(kx::DateTime::fromMSecsSinceEpoch(moment.toMSecsSinceEpoch()));
}

class ProfileCheckTest : public SigningFixture {
protected:
    // Optional so that the clock can be made after the base SetUp and dropped before the base
    // TearDown, rather than living as long as the fixture object.
    std::optional<kx::ManualClock> clock;
    QString package;

    void SetUp() override
    {
        SigningFixture::SetUp();
        // The same constant stands in the device list of the DevicesWithThisMac case, which is
        // what makes that case match.
        m_sandbox.setEnv("KX_PROVISIONING_UDID", QByteArray(kThisMac));
        // The default expiry, 2027-01-02T03:04:05Z, lies 60 days and 15 hours ahead of this
        // moment, and the Expired case's 2026-10-01T08:00:00Z lies 32 days and 4 hours behind it.
        // Moving the clock past either date turns the meaning of those cases round.
        clock.emplace(QDateTime::fromString(QStringLiteral("2026-11-02T12:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
        package = m_sandbox.path(QStringLiteral("Sample.kxproj"));
        QDir().mkpath(package);
        document->setFile(kx::FileItem(package));
        // Channel 1 is also the default of store(), so a plain store({}) provides the profile this
        // document asks for, while store({}, 2) leaves its channel without one.
        document->setChannel(1);
    }
    void TearDown() override
    {
        // The hook is set on the class and not on one item, so it is cleared here for the next
        // test even if a test ended before clearing it.
        kx::FileItem::setFaultHook({});
        // The thread goes before the clock, and both go before the base fixture takes down what
        // they were used with.
        thread.reset();
        clock.reset();
        SigningFixture::TearDown();
    }

    // The profile with these fields stored for the channel; its copy's path.
    QString store(const profiletest::ProfileFields& fields, qint64 channel = 1)
    {
        // Written outside the package first, then handed to the document, so that the path
        // returned at the end is the one the document keeps for the channel. Tests damage or
        // remove that file, not this one.
        const QString outside = m_sandbox.path(QStringLiteral("Downloads/Sample.provisionprofile"));
        profiletest::writeProfile(outside, fields);
        QString error;
        EXPECT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(outside), channel, error))
            << error.toStdString();
        return document->profiles->profileForChannel(channel, error).nativePath();
    }
    // The thread as the code signing and Info.plist rows leave it.
    void earlierRows(const QString& identityKit = QStringLiteral("developer-id-application"),
                     const QString& bundleIdentifier = QStringLiteral("com.example.tool"))
    {
        // An empty kit name leaves the thread without an identity. The check then logs that there
        // is nothing to compare and leaves the certificate phrase out of the passed line.
        if (!identityKit.isEmpty())
            thread->appSigningIdentity = certificateProxy::createFromCert(kitCertificate(identityKit), "Website");
        // The plist is created even when the identifier is empty. That keeps two failures apart: a
        // plist without CFBundleIdentifier gives "Bundle Identifier not available", while no plist
        // at all gives "Bundle Information not available".
        thread->bundlePlist = Foundation::NSMutableDictionary::createWithCapacity(1);
        if (!bundleIdentifier.isEmpty())
            thread->bundlePlist->value(QStringLiteral("CFBundleIdentifier"),
                                       kx::ns::String::make(bundleIdentifier).get());
    }
    void run()
    {
        check([](CheckedThread& t) { t.checkProvisionProfile(); });
        // A fatal failure here returns from run() only; the calling test still goes on to compare
        // its lines.
        ASSERT_EQ(raised, QString());
    }
};

// ---- rules of a readable profile ------------------------------------------

struct ProfileCase {
    // Used as the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as googletest requires.
    const char* name;
    // Applied on top of the valid fields the test fills in, so a case states only what differs. An
    // empty lambda keeps the valid profile.
    std::function<void(profiletest::ProfileFields&)> edit;
    // Empty leaves the thread without a signing identity.
    QString identity;
    // With logs; {expires}, {expired} and {distribution} are the relative
    // texts of the default expiry, the expired one and the kit's Apple
    // Distribution certificate's end (worked out on the test's clock).
    QStringList expected;
};

// Joins the table's parameter to the fixture. Each case gets its own fixture object, so no stored
// profile or thread is carried from one case to the next.
class ProfileRules : public ProfileCheckTest, public ::testing::WithParamInterface<ProfileCase> {};

// The passed line gathers one phrase per rule, in the order platform, expiry, identifier,
// certificate. A rule that fails loses its phrase and the rest stay: the Expired case has the same
// line without "Expires {expires}." The passed line ends in @6, the error lines of the table in @4
// or @5.
const QString kPassedAll =
    "appendWithCheck: Supports the Mac. Expires {expires}. Bundle Identifier matches. Code signing certificate matches "
    "@6 [checkProvisionProfile]";

// Starts from a profile that passes every rule, lets the case spoil it, and expects the exact list
// of lines in order. An extra, missing or reordered line fails the case.
TEST_P(ProfileRules, ReportEachProblemAndGatherWhatPassed)
{
    const ProfileCase& c = GetParam();
    profiletest::ProfileFields fields;
    // The part after the first ten characters and the dot is what gets compared:
    // "com.example.tool" here equals the bundle identifier earlierRows() sets by default. The
    // wildcard case shows the same cut, "A1B2C3D4E5.*" being reported as "*".
    fields.applicationIdentifier = QStringLiteral("A1B2C3D4E5.com.example.tool");
    fields.certificates = {QStringLiteral("developer-id-application")};
    c.edit(fields);
    store(fields);
    renew();
    earlierRows(c.identity);
    run();

    QStringList expected;
    // Taken by value because replace() changes the string in place and the table is const. The
    // dates are filled in here and not in the table, since the table's values are made before any
    // SetUp has set the clock.
    for (QString line : c.expected)
        expected << line.replace("{expires}", relative("2027-01-02T03:04:05Z"))
                        .replace("{expired}", relative("2026-10-01T08:00:00Z"))
                        .replace("{distribution}", Tarnkit::relativeDateAndTime(
                                                       *kitCertificate("apple-distribution")->expiryDate()));
    EXPECT_EQ(posted(true), expected);
    // Kept for the entitlement checks whatever the rules found.
    ASSERT_TRUE(thread->profile);
    EXPECT_EQ(thread->profile->name(), kName);
}

// Most cases change one field, which shows that the rules are judged separately. A certificate
// count other than one, such as 0 or 2, is an error in itself and no comparison follows, even when
// the identity's certificate is among the two. One change can also break two rules: without
// entitlements the application identifier reads as empty, giving the mismatch error, and the
// entitlements error follows it.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileRules,
    ::testing::Values(
        ProfileCase{"ValidMacProfile", [](auto&) {}, "developer-id-application", {kPassedAll}},
        ProfileCase{"IOSOnly", [](auto& f) { f.platforms = {"iOS"}; }, "developer-id-application",
                    {"log: Profile " + kName + " doesn't appear to be for the Mac [checkProvisionProfile]",
                     "error: Profile " + kName
                         + " doesn't support Mac; The Provision Profile supports (iOS), please try "
                           "to obtain a Mac specific Provisioning Profile instead. @4 [checkProvisionProfile]",
                     "appendWithCheck: Expires {expires}. Bundle Identifier matches. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"NoPlatform", [](auto& f) { f.platforms = {}; }, "developer-id-application",
                    {"log: Profile " + kName + " doesn't appear to be for the Mac [checkProvisionProfile]",
                     "error: Profile " + kName + " doesn't support Mac; The Provision Profile supports (), please try "
                     "to obtain a Mac specific Provisioning Profile instead. @4 [checkProvisionProfile]",
                     "appendWithCheck: Expires {expires}. Bundle Identifier matches. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"Expired", [](auto& f) { f.expirationDate = "2026-10-01T08:00:00Z"; }, "developer-id-application",
                    {"log: Profile " + kName + " has expired. [checkProvisionProfile]",
                     "error: Profile " + kName
                         + " expired {expired}; Please re-issue a new profile @4 [checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Bundle Identifier matches. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"NoExpiryDate", [](auto& f) { f.expirationDate.clear(); }, "developer-id-application",
                    {"error: Profile " + kName + " has no expiry date; Please re-issue a new profile @4 "
                     "[checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Bundle Identifier matches. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"WildcardNeverMatches", [](auto& f) { f.applicationIdentifier = "A1B2C3D4E5.*"; },
                    "developer-id-application",
                    {"error: Profile is for \"*\". This application is \"com.example.tool\". @4 "
                     "[checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"NoCertificate", [](auto& f) { f.certificates = {}; }, "developer-id-application",
                    {"error: Profile " + kName + " has an unusual number of certificates (0). Please re-issue a new "
                     "profile @4 [checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Bundle Identifier matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"TwoCertificatesAreNotCompared",
                    [](auto& f) { f.certificates = {"developer-id-application", "apple-distribution"}; },
                    "developer-id-application",
                    {"error: Profile " + kName + " has an unusual number of certificates (2). Please re-issue a new "
                     "profile @4 [checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Bundle Identifier matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"AnotherCertificateThanTheIdentitys", [](auto& f) { f.certificates = {"apple-distribution"}; },
                    "developer-id-application",
                    {"error: Code signing certificate does not match; Please select a different profile or use the "
                     "signing certificate \"Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)\" that expires "
                     "{distribution} @5 [checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Bundle Identifier matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"NoSigningIdentityComparesNothing", [](auto&) {}, "",
                    {"log: No signing identity to compare with the profile's certificate. [checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Bundle Identifier matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"NoEntitlements", [](auto& f) { f.withEntitlements = false; }, "developer-id-application",
                    {"error: Profile is for \"\". This application is \"com.example.tool\". @4 "
                     "[checkProvisionProfile]",
                     "error: There's a problem with the Profile's entitlements; Please contact Tarnwell for help @5 "
                     "[checkProvisionProfile]",
                     "appendWithCheck: Supports the Mac. Expires {expires}. Code signing certificate matches "
                     "@6 [checkProvisionProfile]"}},
        ProfileCase{"DevicesWithThisMac",
                    [](auto& f) {
                        // The restriction and the cleared all-devices flag go together with the
                        // list below. This Mac stands second in it, so a match on the first entry
                        // alone would not be enough.
                        f.restricted = true;
                        f.provisionsAllDevices = false;
                        f.devices = {"11111111-2222-3333-4444-555555555555", kThisMac};
                    },
                    "developer-id-application", {kPassedAll}},
        ProfileCase{"DevicesWithoutThisMac",
                    [](auto& f) {
                        // The same restriction with a list that lacks this Mac. The device rule
                        // has no phrase in the passed line, so its error comes before a passed
                        // line that is still complete.
                        f.restricted = true;
                        f.provisionsAllDevices = false;
                        f.devices = {"11111111-2222-3333-4444-555555555555"};
                    },
                    "developer-id-application",
                    {"error: This profile is restricted to certain machines, and the current machine doesn't appear "
                     "to be in the list. Please ensure that this Mac is registered with Apple and create a new "
                     "profile including this machine. @5 [checkProvisionProfile]",
                     kPassedAll}}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// ---- what ends the check ----------------------------------------------------

TEST_F(ProfileCheckTest, WithoutTheBundlesInformationNothingPasses)
{
    store({});
    renew();
    // earlierRows() is not called here, and the reset makes sure the thread has no plist. The
    // check then posts one error and no passed line, although the profile itself is valid.
    thread->bundlePlist.reset();
    run();
    EXPECT_EQ(posted(true), QStringList{"error: Bundle Information not available; Please report this to Tarnwell @5 "
                                        "[checkProvisionProfile]"});
    // The profile is already on the thread when the check stops for want of the plist, so it was
    // read before the bundle's information was asked for.
    EXPECT_TRUE(thread->profile);

    renew();
    // The identity is given as usual and only the identifier is missing, so the single error can
    // come from nothing else. The profile stored above is used again.
    earlierRows(QStringLiteral("developer-id-application"), QString());
    run();
    EXPECT_EQ(posted(true), QStringList{"error: Bundle Identifier not available; Please report this to Tarnwell @5 "
                                        "[checkProvisionProfile]"});
}

TEST_F(ProfileCheckTest, AProfileThatCannotBeHadEndsTheCheck)
{
    // No profile for the document's channel.
    store({}, 2);
    // The only profile stored so far belongs to channel 2, while the document stays on channel 1.
    renew();
    earlierRows();
    run();
    const QString none = kxdProvisionProfiles::kErrorNoProfileSpecified();
    EXPECT_EQ(posted(true), (QStringList{"log: Failed to get Profile file \"" + none + "\". [checkProvisionProfile]",
                                         "error: Failed to get Profile file; " + none
                                             + " @5 [checkProvisionProfile]"}));

    // The copy in the package has gone.
    const QString path = store({});
    // Only the file goes; the document still has its entry for the channel. That is why the check
    // gets further than in the first half and reports "Failed basic check" instead of "Failed to
    // get Profile file".
    ASSERT_TRUE(QFile::remove(path));
    renew();
    earlierRows();
    run();
    // The document's own words for the missing copy.
    QString missing;
    EXPECT_TRUE(document->profiles->profileForChannel(1, missing).isNull());
    // The expected lines below are built from this text, so its opening is pinned first. Otherwise
    // an empty message from the document could match an equally empty one in the posted lines.
    ASSERT_TRUE(missing.startsWith("Profile data is missing \"")) << missing.toStdString();
    EXPECT_EQ(posted(true),
              (QStringList{"log: willInstallProfileForChannel returned the error \"" + missing
                               + "\". [checkProvisionProfile]",
                           "error: Failed basic check; " + missing + " @5 [checkProvisionProfile]"}));
    EXPECT_FALSE(thread->profile);
}

TEST_F(ProfileCheckTest, AnUnreadableOrUndecodableFileEndsTheCheck)
{
    const QString path = store({});
    renew();
    earlierRows();
    // Fails only the "read" operation on this one path with EACCES. Zero lets every other
    // operation and file go on as normal, so the profile is still found and the failure appears at
    // the reading step.
    kx::FileItem::setFaultHook([path](const QString& operation, const QString& item) {
        return operation == QLatin1String("read") && item == path ? EACCES : 0;
    });
    run();
    EXPECT_EQ(posted(true),
              (QStringList{"log: Profile file cannot be read, please check permissions \"" + path
                               + "\". [checkProvisionProfile]",
                           "error: Profile file cannot be read, please check permissions; " + path
                               + " @5 [checkProvisionProfile]"}));
    // Cleared before the second half, or the file would again be refused for its permissions and
    // never reach the decoder.
    kx::FileItem::setFaultHook({});

    // Not a signed message: the decoder's words explain it, and no profile
    // is left for the next rows.
    writeFile(path, "not a profile\n");
    // The bad text was written over the stored copy at the same path, so the document still finds
    // its profile and the check gets as far as decoding.
    renew();
    earlierRows();
    run();
    const QStringList lines = posted(true);
    // Fatal because the next lines index both entries; with fewer lines they would read past the
    // end of the list.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("log: Error reading Profile file \"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("error: Error reading Profile file ; ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" @5 [checkProvisionProfile]")) << lines[1].toStdString();
    // The compared text is the same line with nothing between the semicolon and " @5". Being
    // longer than that proves the decoder gave some explanation, without fixing its wording.
    EXPECT_GT(lines[1].size(), QString("error: Error reading Profile file ;  @5 [checkProvisionProfile]").size());
    EXPECT_FALSE(thread->profile);
}

} // namespace
} // namespace kxtest
