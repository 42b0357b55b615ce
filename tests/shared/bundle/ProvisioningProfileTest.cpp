// Reading provisioning profiles signed by openssl and decoded by the
// "security cms -D" stand-in; replaced tools show the failure forms and the
// system profiler's output variants.

#include "shared/bundle/provisioningProfileObject.h"

#include "tests/support/ProfileFixtures.h"
#include "tests/support/Program.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"

#include "tests/support/Sandbox.h"

#include "platform/core/RuntimeException.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Sets up the sandbox and the Foundation bridge for tests that write a profile file, open it with
// createWithFile and compare what the object reports. The base SetUp runs first, so the sandbox
// exists before anything else is prepared.
class ProvisioningProfileTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
    }
    // Writes to the same path on each call, so a second call in one test replaces the file of the
    // first. The result may be null, with the reason in error, so callers that need the profile
    // assert on it first.
    std::shared_ptr<provisioningProfileObject> read(const profiletest::ProfileFields& fields, QString& error)
    {
        const QString path = sandbox().path(QStringLiteral("Sample Profile.provisionprofile"));
        profiletest::writeProfile(path, fields);
        return provisioningProfileObject::createWithFile(kx::FileItem(path), error);
    }
};

TEST_F(ProvisioningProfileTest, ReadsTheProfileFields)
{
    // Only the certificates, the restriction and the devices are set here; the name, team,
    // identifiers and dates expected below come from the defaults of ProfileFields.
    profiletest::ProfileFields fields;
    fields.certificates = {QStringLiteral("developer-id-application"), QStringLiteral("apple-development")};
    fields.restricted = true;
    fields.devices = {QStringLiteral("11111111-2222-3333-4444-555555555555")};
    // A marker rather than an empty string: it shows that success leaves the caller's text
    // untouched, where an empty start could not tell untouched from cleared.
    QString error = QStringLiteral("as passed");
    const auto profile = read(fields, error);
    ASSERT_NE(profile, nullptr) << error.toStdString();
    EXPECT_EQ(error, QStringLiteral("as passed"));
    EXPECT_EQ(profile->file.name(), QStringLiteral("Sample Profile.provisionprofile"));
    EXPECT_EQ(profile->name(), QStringLiteral("Sample Developer ID"));
    EXPECT_EQ(profile->applicationName(), QStringLiteral("Sample Tool"));
    EXPECT_EQ(profile->UUID(), fields.uuid);
    EXPECT_EQ(profile->teamIdentifier(), QStringLiteral("A1B2C3D4E5"));
    EXPECT_EQ(profile->identifierPrefix(), QStringLiteral("A1B2C3D4E5"));
    EXPECT_EQ(profile->teamName(), QStringLiteral("Sample Dev Ltd"));
    EXPECT_EQ(profile->Version(), 1);
    EXPECT_EQ(profile->TimeToLive(), 365);
    ASSERT_TRUE(profile->creationDate().has_value());
    ASSERT_TRUE(profile->expirationDate().has_value());
    // The distance between the dates must agree with TimeToLive: 365 days of 86400 seconds are
    // 31536000 seconds.
    EXPECT_EQ(profile->expirationDate()->secondsSinceEpoch() - profile->creationDate()->secondsSinceEpoch(),
              365.0 * 86400);
    EXPECT_EQ(profile->platforms(), (QStringList{QStringLiteral("OSX"), QStringLiteral("iOS")}));
    EXPECT_EQ(profile->entitlements()->value(QStringLiteral("com.apple.developer.team-identifier")).toString(),
              QStringLiteral("A1B2C3D4E5"));
    EXPECT_EQ(profile->bundleIdentifier(), QStringLiteral("com.example.tool"));
    // The repeated call must give the same answer, so deriving the identifier may not change what
    // a later call starts from.
    EXPECT_EQ(profile->bundleIdentifier(), QStringLiteral("com.example.tool"));
    ASSERT_NE(profile->NSDictionaryValue(), nullptr);

    EXPECT_TRUE(profile->isRestrictedToDevices());
    ASSERT_NE(profile->restrictedDevices(), nullptr);
    EXPECT_EQ(profile->restrictedDevices()->stringAtIndex(0), fields.devices.first());

    const auto certificates = profile->certificates();
    // Asserted because the entries are indexed below. They keep the order of fields.certificates:
    // the Developer ID one at 0, the development one at 1.
    ASSERT_EQ(certificates.size(), 2);
    EXPECT_EQ(certificates.at(0)->subjectOrganizationalUnit(), QStringLiteral("A1B2C3D4E5"));
    EXPECT_TRUE(certificates.at(0)->issuedBy().contains(QStringLiteral("Developer ID")));
    EXPECT_TRUE(certificates.at(1)->issuedBy().contains(QStringLiteral("Worldwide Developer Relations")));
    // A new list, with new certificate objects, on every call.
    const auto again = profile->certificates();
    ASSERT_EQ(again.size(), 2);
    EXPECT_NE(again.at(0), certificates.at(0));
    // The pointers differ while the DER bytes agree, so code that compares certificates has to
    // compare their contents and not the objects.
    EXPECT_EQ(again.at(0)->handle().der(), certificates.at(0)->handle().der());
}

TEST_F(ProvisioningProfileTest, BundleIdentifierDerivation)
{
    // One row of the derivation: the two application identifiers, the team and the result. For
    // "A1B2C3D4E5.com.example.tool" with team "A1B2C3D4E5", the ten characters of the team and the
    // dot come off, which leaves "com.example.tool".
    struct Case {
        QString applicationIdentifier;
        QString appleApplicationIdentifier;
        QString team;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("A1B2C3D4E5.com.example.tool"), QString(), QStringLiteral("A1B2C3D4E5"), QStringLiteral("com.example.tool")},
        {QStringLiteral("A1B2C3D4E5.*"), QString(), QStringLiteral("A1B2C3D4E5"), QStringLiteral("*")},
        // The platform's own key wins when both are there.
        {QStringLiteral("A1B2C3D4E5.com.example.first"), QStringLiteral("A1B2C3D4E5.com.example.second"),
         QStringLiteral("A1B2C3D4E5"), QStringLiteral("com.example.second")},
        // Letter case of the team prefix does not matter.
        {QStringLiteral("a1b2c3d4e5.com.example.tool"), QString(), QStringLiteral("A1B2C3D4E5"), QStringLiteral("com.example.tool")},
        // Without a team nothing is taken off.
        {QStringLiteral("com.example.tool"), QString(), QString(), QStringLiteral("com.example.tool")},
    };
    for (const Case& sample : cases) {
        // Built anew for each row, so that no identifier or team of an earlier row carries over
        // into the next profile.
        profiletest::ProfileFields fields;
        fields.applicationIdentifier = sample.applicationIdentifier;
        fields.appleApplicationIdentifier = sample.appleApplicationIdentifier;
        fields.team = sample.team;
        QString error;
        const auto profile = read(fields, error);
        // A failed assertion leaves the whole test, so the rows after it are not run.
        ASSERT_NE(profile, nullptr) << error.toStdString();
        EXPECT_EQ(profile->bundleIdentifier(), sample.expected) << sample.applicationIdentifier.toStdString();
    }
}

TEST_F(ProvisioningProfileTest, AbsentKeysGiveTheirFallBacks)
{
    const QString path = sandbox().path(QStringLiteral("bare.provisionprofile"));
    // Raw property-list text goes in here instead of ProfileFields, whose defaults would fill the
    // keys. TeamIdentifier is present but empty, which checks that taking the first team copes
    // with an array of no entries.
    profiletest::writeProfile(path, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                               "<dict><key>TeamIdentifier</key><array/></dict>\n</plist>\n"));
    QString error;
    const auto profile = provisioningProfileObject::createWithFile(kx::FileItem(path), error);
    ASSERT_NE(profile, nullptr) << error.toStdString();
    EXPECT_TRUE(profile->name().isEmpty());
    EXPECT_TRUE(profile->teamIdentifier().isEmpty());
    EXPECT_EQ(profile->Version(), 0);
    EXPECT_FALSE(profile->creationDate().has_value());
    ASSERT_NE(profile->entitlements(), nullptr);
    // Absent entitlements still give an object, so a caller can ask it for values without a null
    // check; the null native dictionary is what tells absent from present.
    EXPECT_EQ(profile->entitlements()->nativeDictionary(), nullptr);
    EXPECT_TRUE(profile->bundleIdentifier().isEmpty());
    EXPECT_FALSE(profile->isRestrictedToDevices());
    // Unlike the entitlements, a missing device list is a null pointer, so callers must test it
    // before they index into it.
    EXPECT_EQ(profile->restrictedDevices(), nullptr);
    EXPECT_FALSE(profile->isCurrentMacInRestrictedList());
    EXPECT_TRUE(profile->certificates().isEmpty());
    EXPECT_TRUE(profile->platforms().isEmpty());
}

TEST_F(ProvisioningProfileTest, RefusedInput)
{
    QString error;
    // An empty file item is treated as a caller's mistake and throws, while a file that cannot be
    // decoded gives null and a reason.
    EXPECT_THROW(provisioningProfileObject::createWithFile(kx::FileItem(), error), kx::NilObjectException);

    const QString notProfile = sandbox().path(QStringLiteral("plain.txt"));
    QFile file(notProfile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a signed message\n");
    file.close();
    EXPECT_EQ(provisioningProfileObject::createWithFile(kx::FileItem(notProfile), error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    // Empty output with success: null, and no reason.
    sandbox().replaceTool(QStringLiteral("/usr/bin/security"), "#!/bin/sh\nexit 0\n");
    // Filled beforehand so that the empty string below proves the call cleared it; here null comes
    // back without a reason, and callers cannot rely on a text being there.
    error = QStringLiteral("as passed");
    EXPECT_EQ(provisioningProfileObject::createWithFile(kx::FileItem(notProfile), error), nullptr);
    EXPECT_TRUE(error.isEmpty());

    // The tool succeeds but its output breaks off inside the dictionary. The error was empty after
    // the previous case, so a text found afterwards comes from this call.
    sandbox().replaceTool(QStringLiteral("/usr/bin/security"), "#!/bin/sh\nprintf '<plist><dict><key>a</key>'\n");
    EXPECT_EQ(provisioningProfileObject::createWithFile(kx::FileItem(notProfile), error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    // A list at the root is no profile.
    sandbox().replaceTool(QStringLiteral("/usr/bin/security"),
                          "#!/bin/sh\nprintf '<plist version=\"1.0\"><array><string>x</string></array></plist>'\n");
    // The output parses as a property list, so this refusal comes from the check of the root's
    // type and has a fixed text of its own.
    EXPECT_EQ(provisioningProfileObject::createWithFile(kx::FileItem(notProfile), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("The profile does not hold a property-list dictionary."));
}

// The machine's id is kept for the process once found, so each test that
// reads it runs again in a process of its own, whichever tests ran before.
TEST_F(ProvisioningProfileTest, ThisMacInTheDeviceList)
{
    // True means the body has already run in a separate process, so this one has nothing left to
    // do.
    if (kxtest::ranAgainWith({}))
        return;
    // Has to be set before the first request for the machine's id, because the value found then is
    // kept for the rest of the process.
    sandbox().setEnv("KX_PROVISIONING_UDID", QByteArray("00008103-001A2B3C4D5E6F70"));
    profiletest::ProfileFields fields;
    fields.restricted = true;
    // The first entry differs from the machine's id only in letter case and does not match; the
    // second does, so the search must go on past the first entry.
    fields.devices = {QStringLiteral("00008103-001a2b3c4d5e6f70"), QStringLiteral("00008103-001A2B3C4D5E6F70")};
    QString error;
    const auto profile = read(fields, error);
    ASSERT_NE(profile, nullptr) << error.toStdString();
    EXPECT_EQ(provisioningProfileObject::machineProvisioningUUID(), QStringLiteral("00008103-001A2B3C4D5E6F70"));
    EXPECT_TRUE(profile->isCurrentMacInRestrictedList());

    fields.devices = {QStringLiteral("00008103-001a2b3c4d5e6f70")};   // letter case counts
    EXPECT_FALSE(read(fields, error)->isCurrentMacInRestrictedList());
    // The profile stays restricted but names no device, so this Mac is not in the list.
    fields.devices = {};
    EXPECT_FALSE(read(fields, error)->isCurrentMacInRestrictedList());
}

TEST_F(ProvisioningProfileTest, MachineIdPrefersTheProvisioningUdid)
{
    if (kxtest::ranAgainWith({}))
        return;
    // The hardware line comes first in the output, so a reader that took the first id it met would
    // return AAAA. BBBB shows that the key decides, not the position.
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"),
                          "#!/bin/sh\nprintf 'Hardware:\\n      Hardware UUID: AAAA\\n      Provisioning UDID: BBBB\\n'\n");
    EXPECT_EQ(provisioningProfileObject::machineProvisioningUUID(), QStringLiteral("BBBB"));
    // Kept: the profiler is not asked again.
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"), "#!/bin/sh\nexit 1\n");
    // The profiler now fails, so asking it again would have given an empty id.
    EXPECT_EQ(provisioningProfileObject::machineProvisioningUUID(), QStringLiteral("BBBB"));
}

TEST_F(ProvisioningProfileTest, MachineIdFromTheHardwareUuid)
{
    if (kxtest::ranAgainWith({}))
        return;
    // With no provisioning line the hardware id is used. The spaces after the colon and at the end
    // of the line must be trimmed off.
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"),
                          "#!/bin/sh\nprintf 'Hardware:\\n      Hardware UUID:    CCCC-DDDD  \\n      Serial: X\\n'\n");
    EXPECT_EQ(provisioningProfileObject::machineProvisioningUUID(), QStringLiteral("CCCC-DDDD"));
}

TEST_F(ProvisioningProfileTest, MachineIdFailuresAreNotKept)
{
    if (kxtest::ranAgainWith({}))
        return;
    // The order of the three tools matters: a failing exit and an output without an id must both
    // leave nothing kept, or the last, usable output would not be reached. Once EEEE is found, no
    // further case could follow in this process.
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"), "#!/bin/sh\necho broken\nexit 3\n");
    EXPECT_TRUE(provisioningProfileObject::machineProvisioningUUID().isEmpty());
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"), "#!/bin/sh\necho 'Model: X'\n");
    EXPECT_TRUE(provisioningProfileObject::machineProvisioningUUID().isEmpty());
    // The output ends without a line break, so the last line has to be read even when it is
    // unterminated.
    sandbox().replaceTool(QStringLiteral("/usr/sbin/system_profiler"), "#!/bin/sh\nprintf 'Hardware UUID: EEEE'\n");
    EXPECT_EQ(provisioningProfileObject::machineProvisioningUUID(), QStringLiteral("EEEE"));
}

} // namespace
