// The destination rows: the volume that holds the destination folder (its
// kind, format and capabilities, on this machine's real mount and on scripted
// answers) and the folder itself (Trash, existence, lock, access, iCloud).
#include "tests/app/document/preflight/CheckFixture.h"

#include "tests/support/Program.h"
#include "tests/support/ScriptedResourceValues.h"
#include "tests/support/ItemFlags.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/Volume.h"

#include <QHash>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

using ScriptedValues = ScriptedResourceValues;

class DestinationCheckTest : public CheckTest {
protected:
    void SetUp() override
    {
        CheckTest::SetUp();
        m_values = std::make_shared<ScriptedValues>();
        signingTools::URLResourceValues::setCurrent(m_values);
    }
    void TearDown() override
    {
        signingTools::URLResourceValues::setCurrent(nullptr);
        kx::FileItem::setFaultHook({});
        kx::LocalizedText::removeAllTranslations();
        CheckTest::TearDown();
    }
    // The document's destination, made unless told otherwise; a new thread over it.
    QString destination(const QString& path, bool make = true)
    {
        if (make)
            QDir().mkpath(path);
        document->destination->value("options", kx::ns::Number::withInteger(3).get());
        document->destination->value("path", kx::ns::String::make(path).get());
        renew();
        return path;
    }
    // A scripted volume that passes, to be spoiled by each case.
    void passingVolume()
    {
        m_values->failing.clear();
        m_values->silent.clear();
        m_values->asked.clear();
        m_values->answers = {
            {"NSURLVolumeNameKey", kx::ns::String::make("Macintosh HD")},
            {"NSURLVolumeIsInternalKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeIsLocalKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeLocalizedFormatDescriptionKey", kx::ns::String::make("APFS")},
            {"NSURLVolumeIsReadOnlyKey", kx::ns::Number::withBool(false)},
            {"NSURLVolumeSupportsExtendedSecurityKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeSupportsSymbolicLinksKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeIsEncryptedKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeIsRootFileSystemKey", kx::ns::Number::withBool(false)},
            {"NSURLVolumeSupportsAccessPermissionsKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeSupportsCasePreservedNamesKey", kx::ns::Number::withBool(true)},
            {"NSURLVolumeSupportsCaseSensitiveNamesKey", kx::ns::Number::withBool(false)},
            {"NSURLVolumeSupportsCompressionKey", kx::ns::Number::withBool(true)},
        };
    }
    QStringList checkDisk()
    {
        renew();
        check([](CheckedThread& t) { t.checkDestDisk(); });
        return posted(true);
    }
    QStringList checkFolder()
    {
        renew();
        check([](CheckedThread& t) { t.checkDestFolder(); });
        return posted(true);
    }

    std::shared_ptr<ScriptedValues> m_values;
};

const QString kDisk = " [checkDestDisk]";
const QString kFolder = " [checkDestFolder]";

TEST_F(DestinationCheckTest, DiskOfARealFolderIsDescribedAsTheVolumeAnswers)
{
    const QString out = destination(m_sandbox.path("Out"));
    const auto volume = kx::system::Volume::containing(out);
    ASSERT_TRUE(volume);
    const QString name = volume->name();
    const QString kind = volume->isInternal() ? "internal" : !volume->isLocal() ? "remote" : "ejectable";
    QStringList expected = {"log: Checking the volume \"" + name + "\"." + kDisk,
                            "log: Format: " + volume->localizedFormatDescription() + kDisk};
    const QString problem = volume->isReadOnly()                   ? "is read only"
                            : !volume->supportsExtendedSecurity() ? "does not support ACLs"
                            : !volume->supportsSymbolicLinks()    ? "does not support Symbolic links"
                                                                  : QString();
    if (!problem.isEmpty()) {
        expected << "error: The " + kind + " disk \"" + name + "\" " + problem
                        + ". Please choose a different destination, on a different disk. @5" + kDisk;
    } else {
        expected << "updateTitle: " + kind.left(1).toUpper() + kind.mid(1) + " disk \"" + name
                        + "\" supports ACLs, Symbolic Links." + kDisk;
        const auto yesNo = [](bool value) { return value ? QStringLiteral(" YES") : QStringLiteral(" NO"); };
        expected << "log: NSURLVolumeIsEncryptedKey" + yesNo(volume->isEncrypted()) + kDisk
                 << "log: NSURLVolumeIsRootFileSystemKey" + yesNo(volume->isRootFileSystem()) + kDisk
                 << "log: NSURLVolumeSupportsAccessPermissionsKey" + yesNo(volume->supportsAccessPermissions()) + kDisk
                 << "log: NSURLVolumeSupportsCasePreservedNamesKey" + yesNo(volume->supportsCasePreservedNames()) + kDisk
                 << "log: NSURLVolumeSupportsCaseSensitiveNamesKey" + yesNo(volume->supportsCaseSensitiveNames()) + kDisk
                 << "log: NSURLVolumeSupportsCompressionKey" + yesNo(volume->supportsCompression()) + kDisk;
    }
    EXPECT_EQ(checkDisk(), expected);
}

TEST_F(DestinationCheckTest, DiskKindsProblemsAndFailedQueries)
{
    destination(m_sandbox.path("Out"));
    const QString choose = " Please choose a different destination, on a different disk. @5" + kDisk;
    const QStringList closing = {"log: NSURLVolumeIsEncryptedKey YES" + kDisk,
                                 "log: NSURLVolumeIsRootFileSystemKey NO" + kDisk,
                                 "log: NSURLVolumeSupportsAccessPermissionsKey YES" + kDisk,
                                 "log: NSURLVolumeSupportsCasePreservedNamesKey YES" + kDisk,
                                 "log: NSURLVolumeSupportsCaseSensitiveNamesKey NO" + kDisk,
                                 "log: NSURLVolumeSupportsCompressionKey YES" + kDisk};
    const QString checking = "log: Checking the volume \"Macintosh HD\"." + kDisk;
    const QString format = "log: Format: APFS" + kDisk;
    const auto no = [] { return kx::ns::Number::withBool(false); };
    const auto yes = [] { return kx::ns::Number::withBool(true); };

    struct Case {
        const char* name;
        std::function<void(ScriptedValues&)> script;
        QStringList posted;
    };
    const QList<Case> cases{
        {"internal and capable", [](ScriptedValues&) {},
         QStringList{checking, format, "updateTitle: Internal disk \"Macintosh HD\" supports ACLs, Symbolic Links." + kDisk}
             + closing},
        {"remote without ACLs",
         [&](ScriptedValues& v) {
             v.answers["NSURLVolumeNameKey"] = kx::ns::String::make("Share");
             v.answers["NSURLVolumeIsInternalKey"] = no();
             v.answers["NSURLVolumeIsLocalKey"] = no();
             v.answers["NSURLVolumeLocalizedFormatDescriptionKey"] = kx::ns::String::make("SMB (Samba)");
             v.answers["NSURLVolumeSupportsExtendedSecurityKey"] = no();
         },
         {"log: Checking the volume \"Share\"." + kDisk, "log: Format: SMB (Samba)" + kDisk,
          "error: The remote disk \"Share\" does not support ACLs." + choose}},
        {"ejectable without ACLs",
         [&](ScriptedValues& v) {
             v.answers["NSURLVolumeIsInternalKey"] = no();
             v.answers["NSURLVolumeSupportsExtendedSecurityKey"] = no();
         },
         {checking, format, "error: The ejectable disk \"Macintosh HD\" does not support ACLs." + choose}},
        {"read-only: the other capabilities are not asked",
         [&](ScriptedValues& v) {
             v.answers["NSURLVolumeIsReadOnlyKey"] = yes();
             v.failing = {"NSURLVolumeSupportsExtendedSecurityKey", "NSURLVolumeSupportsSymbolicLinksKey"};
         },
         {checking, format, "error: The internal disk \"Macintosh HD\" is read only." + choose}},
        {"no symbolic links",
         [&](ScriptedValues& v) { v.answers["NSURLVolumeSupportsSymbolicLinksKey"] = no(); },
         {checking, format, "error: The internal disk \"Macintosh HD\" does not support Symbolic links." + choose}},
        {"failed read-only query counts against the volume",
         [&](ScriptedValues& v) { v.failing = {"NSURLVolumeIsReadOnlyKey"}; },
         {checking, format,
          "log: Error while checking volume supporting options: No answer for NSURLVolumeIsReadOnlyKey" + kDisk,
          "error: The internal disk \"Macintosh HD\" is read only." + choose}},
        {"failed ACL query", [&](ScriptedValues& v) { v.failing = {"NSURLVolumeSupportsExtendedSecurityKey"}; },
         {checking, format,
          "log: Error while checking volume supporting options: No answer for NSURLVolumeSupportsExtendedSecurityKey"
              + kDisk,
          "error: The internal disk \"Macintosh HD\" does not support ACLs." + choose}},
        {"failed format query on a capable volume",
         [&](ScriptedValues& v) { v.failing = {"NSURLVolumeLocalizedFormatDescriptionKey"}; },
         {checking,
          "log: Error while checking volume supporting options: No answer for NSURLVolumeLocalizedFormatDescriptionKey"
              + kDisk,
          "error: The internal disk \"Macintosh HD\" Unable to determine the format of the disk, with error: No answer "
          "for NSURLVolumeLocalizedFormatDescriptionKey."
              + choose}},
        {"format query failing without an error",
         [&](ScriptedValues& v) { v.silent = {"NSURLVolumeLocalizedFormatDescriptionKey"}; },
         {checking,
          "log: Error while checking volume supporting options: No value for NSURLVolumeLocalizedFormatDescriptionKey."
              + kDisk,
          "error: The internal disk \"Macintosh HD\" Unable to determine the format of the disk, with error: No value "
          "for NSURLVolumeLocalizedFormatDescriptionKey.."
              + choose}},
        {"a capability problem replaces the format's",
         [&](ScriptedValues& v) {
             v.failing = {"NSURLVolumeLocalizedFormatDescriptionKey"};
             v.answers["NSURLVolumeSupportsSymbolicLinksKey"] = no();
         },
         {checking,
          "log: Error while checking volume supporting options: No answer for NSURLVolumeLocalizedFormatDescriptionKey"
              + kDisk,
          "error: The internal disk \"Macintosh HD\" does not support Symbolic links." + choose}},
        {"failed name query: empty name, its error logged with the kind",
         [&](ScriptedValues& v) { v.failing = {"NSURLVolumeNameKey"}; },
         QStringList{"log: Checking the volume \"\"." + kDisk,
                     "log: Error while checking volume type: No answer for NSURLVolumeNameKey" + kDisk, format,
                     "log: Error while checking volume supporting options: No answer for NSURLVolumeNameKey" + kDisk,
                     "updateTitle: Internal disk \"\" supports ACLs, Symbolic Links." + kDisk}
             + closing},
        {"failed kind queries give ejectable",
         [&](ScriptedValues& v) { v.failing = {"NSURLVolumeIsInternalKey", "NSURLVolumeIsLocalKey"}; },
         QStringList{checking, "log: Error while checking volume type: No answer for NSURLVolumeIsLocalKey" + kDisk, format,
                     "log: Error while checking volume supporting options: No answer for NSURLVolumeIsLocalKey" + kDisk,
                     "updateTitle: Ejectable disk \"Macintosh HD\" supports ACLs, Symbolic Links." + kDisk}
             + closing},
        {"closing keys: absent reads NO, a failure is logged",
         [&](ScriptedValues& v) {
             v.answers["NSURLVolumeIsEncryptedKey"] = nullptr;
             v.failing = {"NSURLVolumeSupportsCompressionKey"};
         },
         QStringList{checking, format, "updateTitle: Internal disk \"Macintosh HD\" supports ACLs, Symbolic Links." + kDisk,
                     "log: NSURLVolumeIsEncryptedKey NO" + kDisk}
             + closing.mid(1, 4)
             + QStringList{"log: \"NSURLVolumeSupportsCompressionKey\" Error: No answer for "
                           "NSURLVolumeSupportsCompressionKey" + kDisk}},
        {"the volume cannot be found",
         [&](ScriptedValues& v) { v.failing = {"NSURLVolumeURLKey"}; },
         {"error: There was a problem trying to get the disk for the destination; No answer for NSURLVolumeURLKey @5"
          + kDisk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passingVolume();
        c.script(*m_values);
        EXPECT_EQ(checkDisk(), c.posted);
    }

    // A read-only volume is not asked for its other capabilities.
    passingVolume();
    m_values->answers["NSURLVolumeIsReadOnlyKey"] = yes();
    checkDisk();
    EXPECT_FALSE(m_values->asked.contains("NSURLVolumeSupportsExtendedSecurityKey"));
    EXPECT_FALSE(m_values->asked.contains("NSURLVolumeIsEncryptedKey"));
}

TEST_F(DestinationCheckTest, WithoutADestinationBothRowsGiveTheLookupsReason)
{
    const QString reason = "; Please choose another destination @5";
    const QString nextSentence = " Please choose another destination @5";
    // No source application and no destination of its own.
    EXPECT_EQ(checkDisk(), QStringList{"error: Unable to determine the destination" + reason + kDisk});
    EXPECT_EQ(checkFolder(), QStringList{"error: Unable to determine the destination" + reason + kFolder});
    destination("relative/out", false);
    EXPECT_EQ(checkDisk(), QStringList{"error: Invalid path: \"relative/out\"." + nextSentence + kDisk});
    EXPECT_EQ(checkFolder(), QStringList{"error: Invalid path: \"relative/out\"." + nextSentence + kFolder});
    // A folder that is gone has no volume to ask.
    destination(m_sandbox.path("Missing"), false);
    EXPECT_EQ(checkDisk(), QStringList{"error: There was a problem trying to get the disk for the destination; The file "
                                       "\u201CMissing\u201D couldn\u2019t be opened because there is no such file. @5"
                                       + kDisk});
}

TEST_F(DestinationCheckTest, FolderProblemsFirstFoundAndICloudLast)
{
    const QString home = m_sandbox.home();
    const QString out = home + "/Desktop/Out";
    QDir().mkpath(out);
    const QString volumeTrash = m_sandbox.root() + "/Volumes/Backup/.Trashes/501/Out";
    QDir().mkpath(volumeTrash);

    QStringList denied;
    kx::FileItem::setFaultHook([&denied](const QString& operation, const QString& path) {
        return denied.contains(operation) && path.endsWith("/Out") ? EACCES : 0;
    });
    const QString fix = " Please correct or choose a different destination. @5" + kFolder;
    const auto checking = [&](const QString& path) { return "log: Checking " + path + kFolder; };

    struct Case {
        const char* name;
        QString path;
        QStringList denied;
        bool locked;
        kx::ns::Ref<kx::ns::Object> iCloud;   // nil: the platform's answer (false)
        bool iCloudFails;
        QStringList posted;
    };
    const QList<Case> cases{
        {"passes", out, {}, false, nullptr, false,
         {checking("~/Desktop/Out"),
          "updateTitle: \"Out\" exists, is readable, writeable, unlocked and not in iCloud." + kFolder}},
        {"in the Trash of home, though missing", home + "/.Trash/Out", {"read"}, false, nullptr, false,
         {checking("~/.Trash/Out"), "error: The folder \"Out\" is in the Trash." + fix}},
        {"in the Trashes of another volume", volumeTrash, {}, false, nullptr, false,
         {checking(volumeTrash), "error: The folder \"Out\" is in the Trash." + fix}},
        {"missing", home + "/Desktop/Gone/Out", {}, false, nullptr, false,
         {checking("~/Desktop/Gone/Out"), "error: The folder \"Out\" does not exist." + fix}},
        {"locked and read-only", out, {"write"}, true, nullptr, false,
         {checking("~/Desktop/Out"), "error: The folder \"Out\" is locked." + fix}},
        {"unreadable", out, {"read", "write"}, false, nullptr, false,
         {checking("~/Desktop/Out"), "error: The folder \"Out\" is unreadable." + fix}},
        {"read-only", out, {"write"}, false, nullptr, false,
         {checking("~/Desktop/Out"), "error: The folder \"Out\" is read-only." + fix}},
        {"iCloud wins over a lock", out, {}, true, kx::ns::Number::withBool(true), false,
         {checking("~/Desktop/Out"), "error: The folder \"Out\" is being synchronized with iCloud." + fix}},
        {"iCloud wins over the Trash", home + "/.Trash/Out", {}, false, kx::ns::Number::withBool(true), false,
         {checking("~/.Trash/Out"), "error: The folder \"Out\" is being synchronized with iCloud." + fix}},
        {"a failed iCloud query counts as not synchronised", out, {}, false, nullptr, true,
         {checking("~/Desktop/Out"),
          "updateTitle: \"Out\" exists, is readable, writeable, unlocked and not in iCloud." + kFolder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destination(c.path, false);
        denied = c.denied;
        ASSERT_TRUE(kxtest::setLocked(kx::FileItem(out), c.locked));
        m_values->answers.clear();
        if (c.iCloud)
            m_values->answers["NSURLIsUbiquitousItemKey"] = c.iCloud;
        m_values->failing = c.iCloudFails ? QStringList{"NSURLIsUbiquitousItemKey"} : QStringList{};
        EXPECT_EQ(checkFolder(), c.posted);
    }
    kxtest::setLocked(kx::FileItem(out), false);
}

// The release folder (the destination with its sub-folder, links followed)
// may not take in the source application or the document: the row names the
// fault in the words a wrap refuses it with, before the folder's own checks.
// The application's own folder chosen as the destination passes: the wrap
// then changes the source in place, as the document asks.
TEST_F(DestinationCheckTest, AReleaseFolderThatTakesInTheSourceOrTheDocumentIsNamed)
{
    const QString app = sampleApp();
    setSource(app);
    const QString x = m_sandbox.path("x");
    const QString packageFolder = m_sandbox.path("Docs");
    QDir().mkpath(packageFolder);
    document->setFile(kx::FileItem(packageFolder + "/Sample.kx4"));
    ASSERT_TRUE(QFile::link(x, m_sandbox.path("Link")));
    QDir().mkpath(app + " Builds");
    const QString advice = " A wrap writes its result into the release folder and moves what the folder held before "
                           "to the Trash. Please choose a destination that neither lies inside the application nor "
                           "holds it or the project document. @5" + kFolder;
    struct Case {
        const char* name;
        qint64 options;
        QString path;
        QString subFolder;
        QString error;   // empty: the row passes
    };
    const QList<Case> cases{
        {"its sub-folder is the application's folder", 3, m_sandbox.path(""), "x",
         "The release folder \"" + m_sandbox.path("x") + "\" holds the application \"" + app + "\"."},
        {"a link to the application's folder", 1, m_sandbox.path("Link"), "",
         "The release folder \"" + m_sandbox.path("Link") + "\" holds the application \"" + app + "\"."},
        {"inside the bundle", 1, app + "/Contents/Resources", "",
         "The release folder \"" + app + "/Contents/Resources\" lies inside the application \"" + app + "\"."},
        {"the document's folder", 3, m_sandbox.path(""), "Docs",
         "The release folder \"" + packageFolder + "\" holds the project document \"" + packageFolder
             + "/Sample.kx4\"."},
        {"a sub-folder beside the application", 3, x, "Release", {}},
        {"a folder beside it whose name begins with the application's", 1, app + " Builds", "", {}},
        {"the application's own folder", 1, x, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->destination->value("options", kx::ns::Number::withInteger(c.options).get());
        document->destination->value("path", kx::ns::String::make(c.path).get());
        document->destination->value("subFolderName", kx::ns::String::make(c.subFolder).get());
        const QStringList found = checkFolder();
        ASSERT_EQ(found.size(), 2);
        if (c.error.isEmpty())
            EXPECT_TRUE(found.last().startsWith("updateTitle: ")) << found.last().toStdString();
        else
            EXPECT_EQ(found.last(), "error: " + c.error + advice);
    }
}

// A link at the release folder, or on the way to it, that stands in a folder
// others may write could have been put there by one of them: the row names
// the link and that folder in the words a wrap refuses it with. The same link
// in a folder of the user's own passes.
TEST_F(DestinationCheckTest, ALinkSomeoneElseCouldHavePutIsNamed)
{
    setSource(sampleApp());
    const QString share = m_sandbox.path("share");
    const QString mine = m_sandbox.path("Applications");
    QDir().mkpath(mine + "/Out");
    QDir().mkpath(share);
    ASSERT_TRUE(QFile::link(mine, share + "/Release"));
    ASSERT_TRUE(QFile::link(mine, m_sandbox.path("Mine")));
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0777), 0);
    const QString refused = "\", which other users may write (mode 0777): someone else could have put it there, so a run "
                            "does not follow it. Please choose another location and try again. @5" + kFolder;
    struct Case {
        const char* name;
        QString path;
        QString error;   // empty: the row passes
    };
    const QList<Case> cases{
        {"the release folder", share + "/Release", "The release folder \"" + share + "/Release\" is a link in \"" + share + refused},
        {"a folder on the way", share + "/Release/Out",
         "The release folder \"" + share + "/Release/Out\" is reached through \"" + share + "/Release\", a link in \"" + share
             + refused},
        {"a link in the user's own folder", m_sandbox.path("Mine"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->destination->value("options", kx::ns::Number::withInteger(1).get());
        document->destination->value("path", kx::ns::String::make(c.path).get());
        const QStringList found = checkFolder();
        ASSERT_EQ(found.size(), 2);
        if (c.error.isEmpty())
            EXPECT_TRUE(found.last().startsWith("updateTitle: ")) << found.last().toStdString();
        else
            EXPECT_EQ(found.last(), "error: " + c.error);
    }
    ::chmod(QFile::encodeName(share).constData(), 0755);
    if (::geteuid() == 0)
        kxtest::ranAgainAsNobody();
}

TEST_F(DestinationCheckTest, TrashIsNamedInTheUsersLanguage)
{
    kx::LocalizedText::addTranslations("de", {{"sharedStrings.kCaptionTrash", "Papierkorb"}});
    kx::LocalizedText::setCurrentLanguage("de");
    destination(m_sandbox.home() + "/.Trash/Out");
    EXPECT_EQ(checkFolder(), QStringList({"log: Checking ~/.Trash/Out" + kFolder,
                                          "error: The folder \"Out\" is in the Papierkorb. Please correct or choose a "
                                          "different destination. @5" + kFolder}));
    kx::LocalizedText::setCurrentLanguage("en");
}

} // namespace
} // namespace kxtest
