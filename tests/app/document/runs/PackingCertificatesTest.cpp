// The signing certificate of installer packages and disk images on the
// emulated login keychain, filled from the certificate kit: which warning row
// stands directly above the job, and whether the job signs.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/shared/signing/SigningFixtures.h"

#include <QDateTime>

#include <ostream>

namespace kxtest {
namespace {

// One row of the certificate table. The first fields fill the keychain and the document, and
// `warning` and `signer` are what the run must then show and store. A row is built positionally,
// so the order of the fields is fixed by the instances at the end.
struct CertificateCase {
    const char* name;
    // 5 installer package, 6 disk image.
    qint64 job;
    // Chooses the installer certificate: 1 takes the Developer ID one, another value the App Store
    // one. A disk image uses the application certificate whatever the channel.
    quint64 channel;
    // Kit certificates in the login keychain; empty with `team` false: no team.
    QStringList identities;
    // False imports the certificates without their private keys, which must count as no usable
    // identity. It makes no difference when `identities` is empty.
    bool withKeys;
    // The cases with false still import an identity, so the missing team alone accounts for their
    // warning.
    bool team;
    // The warning row, empty for none; "<status>" stands for the proxy's text.
    QString warning;
    // The identity the job signs with, empty: unsigned.
    QString signer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const CertificateCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kNoIdentity = "There is no code signing identity set, please select one from the left hand side.";
const QString kPkgUnsigned = "stop Apple Installer will not be signed, and may be unusable.";
const QString kDmgUnsigned = "stop DMG File will not be signed, and may be unusable.";
// Built from the constant above, which must stay defined first: globals of one source file are
// initialised in the order they are written.
const QString kPkgProblem = kPkgUnsigned + " | There is a problem with the current installer signing certificate: <status>";
const QString kDmgProblem = kDmgUnsigned + " | There is a problem with the current application signing certificate: <status>";
const QString kWebInstaller = "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)";
const QString kStoreInstaller = "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)";
const QString kApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class PackingCertificates : public RunsTest, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(PackingCertificates, WarningAboveTheJobAndSigningOnlyWithAUsableCertificate)
{
    const CertificateCase& c = GetParam();
    makeSystemRoots();
    const kx::security::Keychain login = makeKeychain("login.keychain-db");
    // The issuing certificates go in without keys and for every case, so the cases differ only in
    // the identities imported next.
    importKit(login, {"developer-id-ca", "wwdr-ca"}, false);
    importKit(login, c.identities, c.withKeys);
    setSearchList({login});

    auto doc = makeDocument();
    doc->setChannel(c.channel);
    // One format only, 2 for the package or 4 for the image, so the run makes a single job and
    // `nextJob` of the source is the one to check.
    setFormats(*doc, c.job == kxdProgressItem::pkg ? 2 : 4);
    // A blank DropDMG configuration would stop the run before the image job. Package cases don't
    // need it.
    doc->packing()->setDMGGenerator(kxdPacking::DropDMG);
    doc->packing()->setDropDMGConfiguration("Release");
    // With an account present no submission note gets between the header and the job.
    addAccount(*doc);
    std::shared_ptr<codesigningTeam> team;
    {
        // The statuses against the real date, as the kit's certificates were made.
        kx::ManualClock now(QDateTime::currentMSecsSinceEpoch());
        // `update` has to run while this clock is alive.
        if (c.team) {
            team = setTeam(*doc);
            team->update();
        }
    }
    // Puts the fixture's clock back for the packing run, once the one in the block is gone.
    kx::Clock::install(&clock);
    const auto proxy = !team ? nullptr
                       : c.job == kxdProgressItem::dmg ? team->developerIDApplication
                       : c.channel == 1               ? team->developerIDInstaller
                                                       : team->appStoreInstaller;

    host->runs->progressAddHeader("Run");
    auto source = std::make_shared<kxdProgressItem>();
    source->identifier = "Sample.app";
    source->channel = c.channel;
    // Index 0 places the rows directly under the header, as the source has no row of its own here.
    host->runs->addPackingItemsToProgressWithProgressItem(source, false, doc->textReplacer, 0);

    QString warning = c.warning;
    if (proxy)
        warning.replace("<status>", proxy->statusMessage);
    const QString jobRow = c.job == kxdProgressItem::pkg ? "job Sample 1.2.3.pkg" : "job Sample 1.2.3.dmg";
    QStringList expected{"header Run"};
    // The whole list is compared, so a warning has to be the one row between header and job, and a
    // valid certificate must add no row at all.
    if (!warning.isEmpty())
        expected << warning;
    expected << jobRow;
    EXPECT_EQ(rows(), expected);
    const auto job = std::dynamic_pointer_cast<kxdProgressArchive>(source->nextJob);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->currentJob(), c.job);
    EXPECT_EQ(job->signingIdentifier, c.signer);
}

// "InstallerAppStoreRole" holds both installer identities, so channel 2 must pick the right one
// and not just the first found. An expiring certificate still signs under a caution, while an
// expired one gives the stop text and an empty signer.
INSTANTIATE_TEST_SUITE_P(
    Keychain, PackingCertificates,
    ::testing::Values(
        CertificateCase{"InstallerValid", 5, 1, {"developer-id-installer"}, true, true, "", kWebInstaller},
        CertificateCase{"InstallerAppStoreRole", 5, 2, {"mac-installer-distribution", "developer-id-installer"}, true, true,
                        "", kStoreInstaller},
        CertificateCase{"InstallerWithoutItsKey", 5, 1, {"developer-id-installer"}, false, true, kPkgProblem, ""},
        CertificateCase{"InstallerNotInstalled", 5, 1, {}, true, true, kPkgProblem, ""},
        CertificateCase{"InstallerWithoutTeam", 5, 1, {"developer-id-installer"}, true, false,
                        kPkgUnsigned + " | " + kNoIdentity, ""},
        CertificateCase{"ImageValid", 6, 1, {"developer-id-application"}, true, true, "", kApplication},
        CertificateCase{"ImageExpiringSignsWithACaution", 6, 1, {"expiring-soon"}, true, true,
                        "caution DMG signing identity <status>", kApplication},
        CertificateCase{"ImageExpired", 6, 1, {"expired"}, true, true, kDmgProblem, ""},
        CertificateCase{"ImageWithoutItsKey", 6, 1, {"developer-id-application"}, false, true, kDmgProblem, ""},
        CertificateCase{"ImageNotInstalled", 6, 1, {}, true, true, kDmgProblem, ""},
        CertificateCase{"ImageWithoutTeam", 6, 1, {"developer-id-application"}, true, false,
                        kDmgUnsigned + " | " + kNoIdentity, ""}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kxtest
