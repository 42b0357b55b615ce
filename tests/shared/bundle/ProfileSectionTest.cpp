// The document's profile copies and their installation into an application,
// with real documents in the sandbox, profiles signed by openssl, and the
// ditto and chmod stand-ins.

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdProvisionProfiles.h"

#include "tests/support/ProfileFixtures.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/PathTexts.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A file that can't be opened reads as empty, so a missing copy shows up as a failed comparison
// with a real profile.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a package folder in the sandbox and a document bound to it, with `profiles`
// being that document's own section. Tests act through the section and then look at the disk: the
// package's "profiles" folder, the sandbox's Trash, or a sample application.
class ProfileSectionTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below come from its sandbox.
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        package = sandbox().path(QStringLiteral("My \"Tool\" Doc.kxproj"));
        // The folder has to exist on disk: the section refuses to take a profile for a document
        // whose package isn't there.
        QDir().mkpath(package);
        document = kestrixDocument::create();
        document->setFile(kx::FileItem(package));
        // Cleared after setFile, so that a nonzero value later on can be put down to a profile
        // change.
        document->setNeedsSaving(0);
        profiles = document->profiles;
    }
    void TearDown() override
    {
        // Both are static, and some tests install lambdas that capture their own locals by
        // reference. Left in place, they would be called in a later test after those locals are
        // gone.
        kx::FileItem::setFaultHook({});
        kxdProvisionProfiles::setIOFailureHandler({});
        SandboxTest::TearDown();
    }

    // A signed profile outside the document, named `name`; `tag` makes its content distinct.
    QString profileFile(const QString& name, const QString& tag = QStringLiteral("one"))
    {
        // The tag is also the folder name, so two files can share a file name and still differ in
        // content: "Downloads/one/Tool.provisionprofile" and
        // "Downloads/two/Tool.provisionprofile".
        const QString path = sandbox().path(QStringLiteral("Downloads/") + tag + QLatin1Char('/') + name);
        profiletest::ProfileFields fields;
        fields.name = tag;
        profiletest::writeProfile(path, fields);
        return path;
    }
    QString stored(const QString& name) const { return package + QStringLiteral("/profiles/") + name; }
    // QDir::System adds entries such as named pipes and broken links, which QDir::Files alone
    // would leave out, so a stray one in the folder doesn't go unnoticed.
    QStringList storedNames() const
    {
        return QDir(package + QStringLiteral("/profiles")).entryList(QDir::Files | QDir::System, QDir::Name);
    }
    QStringList trashed()
    {
        return QDir(sandbox().home() + QStringLiteral("/.Trash")).entryList(QDir::Files, QDir::Name);
    }
    // Goes through the real lookup, so a name comes back only when the section can find the
    // profile. The error text is dropped; tests that care about it call profileForChannel
    // themselves.
    QString nameOf(qint64 channel)
    {
        QString error;
        return profiles->profileForChannel(channel, error).name();
    }
    // The apostrophe, quotes and spaces in the name make the installation fail if the path is ever
    // put into a command without proper quoting.
    QString application()
    {
        const QString path = sandbox().path(QStringLiteral("Apps/Sample's \"Best\" App.app"));
        kxtest::makeSampleApp(path);
        return path;
    }

    QString package;
    std::shared_ptr<kestrixDocument> document;
    std::shared_ptr<kxdProvisionProfiles> profiles;
};

// Walks through the lookup's failures in the order it meets them: no name recorded, no "profiles"
// folder, no file in that folder.
TEST_F(ProfileSectionTest, LookupFailures)
{
    QString error;
    // Channel 0 has no bit set, so it matches no channel and gives the same text as a channel
    // without a profile.
    EXPECT_TRUE(profiles->profileForChannel(0, error).isNull());
    EXPECT_EQ(error, QStringLiteral("No profile has been specified for the selected channel"));

    kx::ns::Ref<kx::ns::Dictionary> storedForm = kx::ns::Dictionary::makeMutable();
    storedForm->setObject(kx::ns::String::make(QStringLiteral("gone.provisionprofile")), QStringLiteral("profileNameDeveloperID"));
    // The channels value is a bit mask: 11 = 1 + 2 + 8 switches on all three channels used in
    // these tests. profileNameDeveloperID is the name for channel 1, and
    // profileNameInternalRelease the one for channel 8.
    storedForm->setObject(kx::ns::Number::withInteger(11), QStringLiteral("channels"));
    profiles->setNSDictionaryValue(storedForm.get());
    error.clear();
    // SetUp makes only the package, not its "profiles" folder, so the lookup stops at the folder.
    EXPECT_TRUE(profiles->profileForChannel(1, error).isNull());
    EXPECT_EQ(error, QStringLiteral("We have a profile name specified, but the profiles containing folder is not found."));

    // A channel value with several bits reads its lowest one.
    QDir().mkpath(package + QStringLiteral("/profiles"));
    error.clear();
    // 3 is 1 + 2, so channel 1 is read and its recorded name appears in the message. Reading
    // channel 2 would give the "No profile has been specified" text instead.
    EXPECT_TRUE(profiles->profileForChannel(3, error).isNull());
    EXPECT_EQ(error, QStringLiteral("Profile data is missing \"") + Tarnkit::prettyPath(stored(QStringLiteral("gone.provisionprofile"))) +
                         QStringLiteral("\"."));
}

TEST_F(ProfileSectionTest, NamesThatAreNoPlainFileNamesCountAsMissing)
{
    // A settings file could name anything: nothing outside "profiles" is reached.
    QDir().mkpath(package + QStringLiteral("/profiles"));
    // The file really exists, so "../../outside.provisionprofile" would find it if the name were
    // simply joined to the folder: one step up leaves "profiles", the second leaves the package.
    QFile outside(sandbox().path(QStringLiteral("outside.provisionprofile")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // "." is the folder itself, ".." the package, "sub/x" a path below the folder, and the last
    // name holds a null character, at which a C path would end and become just "a".
    for (const QString& name : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../outside.provisionprofile"),
                                QStringLiteral("sub/x"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        kx::ns::Ref<kx::ns::Dictionary> storedForm = kx::ns::Dictionary::makeMutable();
        storedForm->setObject(kx::ns::String::make(name), QStringLiteral("profileNameInternalRelease"));
        storedForm->setObject(kx::ns::Number::withInteger(11), QStringLiteral("channels"));
        profiles->setNSDictionaryValue(storedForm.get());
        QString error;
        EXPECT_TRUE(profiles->profileForChannel(8, error).isNull()) << name.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Profile data is missing \""))) << error.toStdString();
        // A name is recorded, so the answer is `failed` and not `notRequired`, although no usable
        // file stands behind it.
        EXPECT_EQ(profiles->willInstallProfileForChannel(8, error), kxdProvisionProfiles::failed);
        // Removal succeeds by forgetting the name. Were the name used as a path, "." would take
        // the whole folder away and "../../outside.provisionprofile" a file beyond the package,
        // which the next two checks rule out.
        EXPECT_TRUE(profiles->removeProfileForChannel(8, error));
        EXPECT_TRUE(outside.exists());
        EXPECT_TRUE(QDir(package + QStringLiteral("/profiles")).exists());
    }
}

TEST_F(ProfileSectionTest, SettingCopiesIntoThePackage)
{
    const QString first = profileFile(QStringLiteral("Tool.provisionprofile"));
    QString error;
    // Channel 3 again counts as its lowest bit, so the profile is stored for channel 1, as the
    // lookups below show.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(first), 3, error)) << error.toStdString();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Tool.provisionprofile")});
    EXPECT_EQ(contentOf(stored(QStringLiteral("Tool.provisionprofile"))), contentOf(first));
    EXPECT_EQ(nameOf(1), QStringLiteral("Tool.provisionprofile"));
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_EQ(profiles->useProfilesWithChannels, 11);
    // The form to be saved holds just the file name, with no path, so it stays valid when the
    // package is moved.
    kx::ns::Dictionary* storedForm = profiles->NSDictionaryValue();
    EXPECT_EQ(storedForm->borrowObjectForKey(QStringLiteral("profileNameDeveloperID"))->description(),
              QStringLiteral("Tool.provisionprofile"));

    // A newer file of the same name for the same channel replaces the copy;
    // the old one goes to the Trash.
    const QString newer = profileFile(QStringLiteral("Tool.provisionprofile"), QStringLiteral("two"));
    // The copy keeps its plain name, without a number, because the only channel that names the old
    // copy is the one being changed.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(newer), 1, error)) << error.toStdString();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Tool.provisionprofile")});
    EXPECT_EQ(contentOf(stored(QStringLiteral("Tool.provisionprofile"))), contentOf(newer));
    EXPECT_EQ(nameOf(1), QStringLiteral("Tool.provisionprofile"));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("Tool.provisionprofile")});

    // Choosing the package's own copy again keeps it.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(stored(QStringLiteral("Tool.provisionprofile"))), 1, error));
    // Source and stored copy are the same file here. Clearing away the old copy before reading the
    // source would destroy the only one left.
    EXPECT_EQ(contentOf(stored(QStringLiteral("Tool.provisionprofile"))), contentOf(newer));
    EXPECT_EQ(nameOf(1), QStringLiteral("Tool.provisionprofile"));
}

TEST_F(ProfileSectionTest, CopiesSharedByChannelsAreKept)
{
    const QString first = profileFile(QStringLiteral("Shared.provisionprofile"));
    QString error;
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(first), 1, error));
    // Another file of the same name for channel 8 does not overwrite channel 1's copy.
    const QString other = profileFile(QStringLiteral("Shared.provisionprofile"), QStringLiteral("two"));
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(other), 8, error)) << error.toStdString();
    EXPECT_EQ(nameOf(1), QStringLiteral("Shared.provisionprofile"));
    // The name is taken by a copy that channel 1 still uses, so a number goes in before the
    // extension.
    EXPECT_EQ(nameOf(8), QStringLiteral("Shared 2.provisionprofile"));
    EXPECT_EQ(contentOf(stored(QStringLiteral("Shared.provisionprofile"))), contentOf(first));
    EXPECT_EQ(contentOf(stored(QStringLiteral("Shared 2.provisionprofile"))), contentOf(other));

    // Channel 2 picks channel 1's copy itself: it gets a copy of its own.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(stored(QStringLiteral("Shared.provisionprofile"))), 2, error));
    // "Shared" and "Shared 2" are both taken, which makes 3 the next free number. With a copy of
    // its own, channel 2 isn't affected when channel 1's is replaced or removed.
    EXPECT_EQ(nameOf(2), QStringLiteral("Shared 3.provisionprofile"));
    // Removing channel 1 keeps nothing another channel names.
    ASSERT_TRUE(profiles->removeProfileForChannel(1, error));
    // No other channel names this copy any more, so it leaves the package for the Trash.
    EXPECT_TRUE(trashed().contains(QStringLiteral("Shared.provisionprofile")));
    EXPECT_EQ(nameOf(8), QStringLiteral("Shared 2.provisionprofile"));
    EXPECT_EQ(nameOf(2), QStringLiteral("Shared 3.provisionprofile"));
    EXPECT_TRUE(profiles->profileForChannel(1, error).isNull());
    EXPECT_EQ(error, QStringLiteral("No profile has been specified for the selected channel"));

    // Two channels naming one copy (as older documents do): removing one keeps the copy.
    kx::ns::Ref<kx::ns::Dictionary> storedForm = kx::ns::Dictionary::makeMutable();
    // Setting a profile gives every channel its own copy, so the shared state has to be loaded
    // from a stored form: channels 1 and 8 both name "Shared 2.provisionprofile".
    storedForm->setObject(kx::ns::String::make(QStringLiteral("Shared 2.provisionprofile")), QStringLiteral("profileNameDeveloperID"));
    storedForm->setObject(kx::ns::String::make(QStringLiteral("Shared 2.provisionprofile")), QStringLiteral("profileNameInternalRelease"));
    storedForm->setObject(kx::ns::Number::withInteger(11), QStringLiteral("channels"));
    profiles->setNSDictionaryValue(storedForm.get());
    ASSERT_TRUE(profiles->removeProfileForChannel(1, error));
    // The lookup needs the file as well as the name, so this also shows that the copy is still on
    // disk.
    EXPECT_EQ(nameOf(8), QStringLiteral("Shared 2.provisionprofile"));
    // A new profile for channel 8 under that name leaves nothing behind once no channel names the old copy.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(other), 8, error));
    // The plain name is free again since channel 1's copy went to the Trash, so no number is added
    // this time.
    EXPECT_EQ(nameOf(8), QStringLiteral("Shared.provisionprofile"));
    EXPECT_FALSE(QFile::exists(stored(QStringLiteral("Shared 2.provisionprofile"))));
}

TEST_F(ProfileSectionTest, SettingRefusals)
{
    QString error;
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(), 1, error));
    EXPECT_EQ(error, QStringLiteral("Specified profile is NIL"));

    const QString missing = sandbox().path(QStringLiteral("Downloads/Missing.provisionprofile"));
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(missing), 1, error));
    EXPECT_EQ(error, QStringLiteral("Specified profile \"Missing.provisionprofile\" is not found \"") +
                         Tarnkit::prettyPath(sandbox().path(QStringLiteral("Downloads"))) + QStringLiteral("\"."));

    // A copy that fails keeps the names and reports through the handler.
    const QString first = profileFile(QStringLiteral("Tool.provisionprofile"));
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(first), 1, error));
    QStringList reports;
    // Flattens each report into one line of action, location, file name and error number, so that
    // a single comparison checks all four and also how many reports there were.
    kxdProvisionProfiles::setIOFailureHandler(
        [&reports](const kx::IOException& failure, const kx::FileItem& file, const QString& action, const QString& location) {
            reports << QStringLiteral("%1 %2 %3 %4").arg(action, location, file.name()).arg(failure.errorNumber());
        });
    const QString target = stored(QStringLiteral("Other.provisionprofile"));
    // The hook returns an error number to make an operation fail, or 0 to let it go on. Matching
    // both the operation and the path fails just the write of the new copy.
    kx::FileItem::setFaultHook([target](const QString& operation, const QString& path) {
        return operation == QLatin1String("write") && path == target ? ENOSPC : 0;
    });
    const QString other = profileFile(QStringLiteral("Other.provisionprofile"), QStringLiteral("two"));
    error.clear();
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(other), 1, error));
    EXPECT_EQ(reports, QStringList{QStringLiteral("Copy kxdProvisionProfiles.setProfileForChannel Other.provisionprofile %1").arg(ENOSPC)});
    // The old copy is still named, still in the folder and not in the Trash, so it may be retired
    // only once the new one has been written.
    EXPECT_EQ(nameOf(1), QStringLiteral("Tool.provisionprofile"));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Tool.provisionprofile")});
    EXPECT_TRUE(trashed().isEmpty());

    // A named pipe is refused before anything is copied, not waited on.
    kx::FileItem::setFaultHook({});
    reports.clear();
    const QString pipe = sandbox().path(QStringLiteral("Downloads/Pipe.provisionprofile"));
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // Code that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(pipe), 1, error));
    EXPECT_EQ(reports, QStringList{QStringLiteral("Copy kxdProvisionProfiles.setProfileForChannel Pipe.provisionprofile %1").arg(EINVAL)});
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Tool.provisionprofile")});

    // No package folder can be made: reported as a "Create" failure.
    kx::FileItem::setFaultHook({});
    reports.clear();
    // Leaves a link that leads nowhere at the folder's name: the name is taken, so no folder can
    // be made there, and following it finds none either.
    QDir(package + QStringLiteral("/profiles")).removeRecursively();
    QFile::link(sandbox().path(QStringLiteral("nowhere")), package + QStringLiteral("/profiles"));
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(other), 2, error));
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Create kxdProvisionProfiles.profilesFolder profiles"))) << reports.first().toStdString();
}

TEST_F(ProfileSectionTest, TheCopyIsWrittenBeneathTheFolderAsHeldNotThroughALinkPutAtItsName)
{
    QString error;
    // This first profile makes the "profiles" folder, so there is one to move aside during the
    // second copy.
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(profileFile(QStringLiteral("Tool.provisionprofile"))), 1, error));
    const QString folder = package + QStringLiteral("/profiles");
    const QString aside = package + QStringLiteral("/profiles-aside");
    const QString victim = sandbox().path(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    // Once the folder is held, someone moves it aside and puts a link to
    // another folder at its name.
    const QString target = stored(QStringLiteral("Other.provisionprofile"));
    bool swapped = false;
    // The swap happens when the write of the new copy is announced, and `swapped` keeps it to a
    // single time. The hook returns 0 in every case, so the write itself goes ahead.
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        if (operation == QLatin1String("write") && path == target && !swapped)
            swapped = ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()) == 0 &&
                      QFile::link(victim, folder);
        return 0;
    });
    const QString other = profileFile(QStringLiteral("Other.provisionprofile"), QStringLiteral("two"));
    EXPECT_TRUE(profiles->setProfileForChannel(kx::FileItem(other), 8, error)) << error.toStdString();
    kx::FileItem::setFaultHook({});
    // If the hook never matched, the checks below would say nothing about the swap, so the test
    // stops here.
    ASSERT_TRUE(swapped);
    // A copy written by path would have followed the link and landed in this folder. Renaming a
    // folder doesn't change which folder is held open, so the file turns up under the new name
    // "profiles-aside".
    EXPECT_TRUE(QDir(victim).isEmpty()) << QDir(victim).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(contentOf(aside + QStringLiteral("/Other.provisionprofile")), contentOf(other));
}

TEST_F(ProfileSectionTest, ADocumentNeverSavedSaysWhyItTakesNoProfile)
{
    const QString profile = profileFile(QStringLiteral("Tool.provisionprofile"));
    // This document was never given a file, so there is no package to copy into.
    auto unsaved = kestrixDocument::create();
    QString error;
    EXPECT_FALSE(unsaved->profiles->setProfileForChannel(kx::FileItem(profile), 1, error));
    EXPECT_EQ(error, QStringLiteral("The document is not saved: save it first, then add the profile again."));
    EXPECT_TRUE(unsaved->profiles->profileForChannel(1, error).isNull()) << "no name was recorded";

    // A package that has gone since says the same.
    QDir(package).removeRecursively();
    // Emptied so that the text checked next must come from this call and not from the one before,
    // which expects the same words.
    error.clear();
    EXPECT_FALSE(profiles->setProfileForChannel(kx::FileItem(profile), 1, error));
    EXPECT_EQ(error, QStringLiteral("The document is not saved: save it first, then add the profile again."));
}

TEST_F(ProfileSectionTest, PredictionAndInstallationWithoutProfiles)
{
    const QString app = application();
    // With no name recorded, prediction and installation have to agree: nothing is required, which
    // is no failure, and the error text still says why.
    for (const qint64 channel : {1, 2, 8}) {
        QString error;
        EXPECT_EQ(profiles->willInstallProfileForChannel(channel, error), kxdProvisionProfiles::notRequired);
        EXPECT_EQ(profiles->installProfileForChannelIntoApplication(channel, kx::FileItem(app), error),
                  kxdProvisionProfiles::notRequired);
        EXPECT_EQ(error, QStringLiteral("No profile has been specified for the selected channel"));
    }
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/Contents/embedded.provisionprofile")));

    // A channel switched off: nothing, even with a profile, and the error text stays.
    QString error;
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(profileFile(QStringLiteral("Tool.provisionprofile"))), 2, error));
    // 9 = 1 + 8 leaves out the bit of channel 2, which has just been given a profile.
    profiles->useProfilesWithChannels = 9;
    // The text tells the two `notRequired` cases apart: a channel that is switched off leaves the
    // caller's text alone, while one without a profile replaces it.
    error = QStringLiteral("as passed");
    EXPECT_EQ(profiles->willInstallProfileForChannel(2, error), kxdProvisionProfiles::notRequired);
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(2, kx::FileItem(app), error), kxdProvisionProfiles::notRequired);
    EXPECT_EQ(error, QStringLiteral("as passed"));
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/Contents/embedded.provisionprofile")));
}

TEST_F(ProfileSectionTest, InstallationReplacesTheEmbeddedProfile)
{
    const QString profile = profileFile(QStringLiteral("Tool.provisionprofile"));
    QString error;
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(profile), 1, error));
    // The mark is put on the package's copy, the source of the installation, so an embedded file
    // without attributes shows that it wasn't carried along.
    ASSERT_TRUE(kx::xattr::set(stored(QStringLiteral("Tool.provisionprofile")), QStringLiteral("com.apple.quarantine"), "0081;x;y;"));
    EXPECT_EQ(profiles->willInstallProfileForChannel(1, error), kxdProvisionProfiles::installed);

    const QString app = application();
    const QString embedded = app + QStringLiteral("/Contents/embedded.provisionprofile");
    QFile old(embedded);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old profile");
    old.close();
    // The old embedded profile is made read-only, so the installation has to cope with a file that
    // its owner may not write to.
    QFile::setPermissions(embedded, QFileDevice::ReadOwner);

    ASSERT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(app), error), kxdProvisionProfiles::installed)
        << error.toStdString();
    EXPECT_EQ(contentOf(embedded), contentOf(profile));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(embedded).constData(), &status), 0);
    // The mask 07777 keeps the set-id and sticky bits in the comparison, so the mode must be
    // exactly 0644, not the old file's read-only mode with something added.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    const auto attributes = kx::xattr::list(embedded);
    // A missing value means the attributes couldn't be listed, which differs from an empty list
    // and must not pass for one.
    ASSERT_TRUE(attributes.has_value());
    EXPECT_TRUE(attributes->isEmpty()) << attributes->join(QLatin1Char(' ')).toStdString();
}

TEST_F(ProfileSectionTest, InstallationDoesNotFollowALinkOutOfTheBundle)
{
    QString error;
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(profileFile(QStringLiteral("Tool.provisionprofile"))), 1, error));
    const QString app = application();
    const QString outside = sandbox().path(QStringLiteral("keep.txt"));
    QFile keep(outside);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
    keep.close();
    // Writing to the embedded profile's path would go through this link into keep.txt. The
    // installation has to put a file of its own in the link's place, so both the outside content
    // and the kind of entry are checked.
    ASSERT_TRUE(QFile::link(outside, app + QStringLiteral("/Contents/embedded.provisionprofile")));
    ASSERT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(app), error), kxdProvisionProfiles::installed)
        << error.toStdString();
    EXPECT_EQ(contentOf(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(app + QStringLiteral("/Contents/embedded.provisionprofile")).isSymLink());
}

// Each block gets one step further than the last: the application, its "Contents" folder, the copy
// by ditto, the permissions by chmod, and the final look at the result.
TEST_F(ProfileSectionTest, InstallationFailures)
{
    QString error;
    ASSERT_TRUE(profiles->setProfileForChannel(kx::FileItem(profileFile(QStringLiteral("Tool.provisionprofile"))), 1, error));

    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("No application was given to install the profile into."));

    const QString bare = sandbox().path(QStringLiteral("Bare.app"));
    QDir().mkpath(bare);
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(bare), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Application is missing it's \"Contents\" folder."));
    // The refused installation must not have made the missing folder itself.
    EXPECT_TRUE(QDir(bare).isEmpty());

    // An ordinary file now has the name of the folder, which gives a different message from a
    // missing one.
    QFile contents(bare + QStringLiteral("/Contents"));
    ASSERT_TRUE(contents.open(QIODevice::WriteOnly));
    contents.close();
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(bare), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Application/Contents/ should be a folder, but it is not."));

    const QString app = application();
    // The tool's output becomes the end of the message as it stands, including the line break that
    // echo adds.
    sandbox().replaceTool(QStringLiteral("/usr/bin/ditto"), "#!/bin/sh\necho 'ditto: cannot copy'\nexit 1\n");
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(app), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Import into the bundle failed: ditto: cannot copy\n"));

    // This ditto reports success without copying anything, which lets the installation reach the
    // chmod step.
    sandbox().replaceTool(QStringLiteral("/usr/bin/ditto"), "#!/bin/sh\nexit 0\n");
    sandbox().replaceTool(QStringLiteral("/bin/chmod"), "#!/bin/sh\necho 'chmod: refused'\nexit 1\n");
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(app), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Updating permissions failed: chmod: refused\n"));

    // Both tools now report success, yet no profile was copied. The result must still be `failed`,
    // so exit codes alone don't decide it; with no tool output to quote, the message says that no
    // error was given.
    sandbox().replaceTool(QStringLiteral("/bin/chmod"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(profiles->installProfileForChannelIntoApplication(1, kx::FileItem(app), error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Failed to copy profile into application: No error given by the OS."));

    // The package's copy has gone.
    QFile::remove(stored(QStringLiteral("Tool.provisionprofile")));
    // The prediction looks for the file and not just for a recorded name, so it gives the same
    // "missing" text as the lookup.
    EXPECT_EQ(profiles->willInstallProfileForChannel(1, error), kxdProvisionProfiles::failed);
    EXPECT_EQ(error, QStringLiteral("Profile data is missing \"") + Tarnkit::prettyPath(stored(QStringLiteral("Tool.provisionprofile"))) +
                         QStringLiteral("\"."));
}

} // namespace
