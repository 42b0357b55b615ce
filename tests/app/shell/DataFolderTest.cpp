// The data folder, its index, the upgrade of the older layout and the
// previous generation's data; the console helper finds a document through an
// index entry written here.
#include "shared/kit/DocumentIndexAlias.h"
#include "platform/system/StateRoot.h"
#include "app/shell/AppDataFolder.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/shared/document/DocumentTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/app/shell/ShellFixture.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"
#include "tests/support/Program.h"
#include "tests/support/FixtureLinks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

class DataFolderTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_bus = std::make_shared<RecordingBus>();
        twNotificationCenter::setBus(m_bus);
        kx::SystemLog::setSink([this](const QString& line) { m_log.append(line); });
    }
    void TearDown() override
    {
        kx::SystemLog::setSink({});
        twNotificationCenter::setBus(nullptr);
        ShellTest::TearDown();
    }

    QString defaultData() const
    {
        return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport) + QStringLiteral("/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
    }
    kx::ns::Ref<kx::ns::UserDefaults> defaults() const
    {
        return kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
    }
    QString storedKey() const { return defaults()->stringForKey(QStringLiteral("dataRepositryURL")); }
    bool keyPresent() const { return defaults()->objectForKey(QStringLiteral("dataRepositryURL")) != nullptr; }
    // As the program stores it: sealed.
    void storeKey(const QString& text)
    {
        ASSERT_NO_FATAL_FAILURE(storeUnsealed(text));
        ASSERT_TRUE(DataFolderSetting::sealStored());
    }
    // As an archive or another program writes it.
    void storeUnsealed(const QString& text)
    {
        ASSERT_TRUE(defaults()->setObject(kx::ns::String::make(text), QStringLiteral("dataRepositryURL")));
    }
    // A document package (a folder) at the path, with its parents.
    QString makePackage(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }
    void alias(const QString& aliasPath, const QString& target)
    {
        QString error;
        QDir().mkpath(QFileInfo(aliasPath).path());
        ASSERT_TRUE(kxtest::createAlias(kx::FileItem(aliasPath), kx::FileItem(target), 0, error)) << error.toStdString();
    }
    // An index entry as the program writes it: sealed.
    void indexEntry(const QString& aliasPath, const QString& target)
    {
        QString error;
        QDir().mkpath(QFileInfo(aliasPath).path());
        ASSERT_TRUE(DocumentIndexAlias::write(kx::FileItem(aliasPath), kx::FileItem(target), error)) << error.toStdString();
    }
    FakeSourceApplication application(const QString& name, const QString& identifier)
    {
        FakeSourceApplication app;
        app.source = kx::FileItem(m_sandbox.path(name));
        app.plist = Foundation::NSMutableDictionary::createWithCapacity(1);
        app.plist->value(QStringLiteral("CFBundleIdentifier"), kx::ns::String::make(identifier).get());
        return app;
    }

    std::shared_ptr<RecordingBus> m_bus;
    QStringList m_log;
};

// Where the data folder is read from and what a missing stored folder asks.
TEST_F(DataFolderTest, ReadingTheLocation)
{
    enum class Stored { None, Folder, Gone, PlainFile };
    struct Case {
        const char* name;
        Stored stored;
        int response;          // 0: no alert expected
        bool chooseFolder;     // answer the chooser with a folder (else cancel it)
        bool expectDefault;
        bool keyKept;
        bool notified;
    };
    const QList<Case> cases = {
        {"no key: the default, key stays absent", Stored::None, 0, false, true, false, false},
        {"a stored folder that exists", Stored::Folder, 0, false, false, true, false},
        {"gone, Use default location", Stored::Gone, 1000, false, true, false, false},
        {"gone, Choose... a folder", Stored::Gone, 1001, true, false, true, true},
        {"gone, Choose... cancelled", Stored::Gone, 1001, false, true, true, false},
        {"gone, Cancel", Stored::Gone, 1002, false, true, true, false},
        {"a plain file, Use default location", Stored::PlainFile, 1000, false, true, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = m_sandbox.path(QStringLiteral("home%1").arg(index++));
        QDir().mkpath(home);
        m_sandbox.setEnv("HOME", home.toUtf8());
        m_bus->posts.clear();
        const int questionsBefore = int(interaction().questions().size());
        const QString stored = m_sandbox.path(QStringLiteral("stored%1").arg(index));
        const QString chosen = makePackage(m_sandbox.path(QStringLiteral("chosen%1").arg(index)));
        if (c.stored == Stored::Folder)
            makePackage(stored);
        if (c.stored == Stored::PlainFile) {
            QFile file(stored);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.stored != Stored::None)
            storeKey(QStringLiteral("file://") + stored + QLatin1Char('/'));
        if (c.response)
            interaction().respond(c.response);
        if (c.response == 1001 && c.chooseFolder)
            interaction().choose({chosen});
        else if (c.response == 1001)
            interaction().cancelPanel();

        const kx::FileItem folder = AppDataFolder::dataFolder();
        const QString expected = c.expectDefault ? defaultData() : (c.chooseFolder ? chosen : stored);
        EXPECT_EQ(folder.nativePath(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(keyPresent(), c.keyKept);
        EXPECT_EQ(int(interaction().questions().size()) - questionsBefore, c.response ? (c.response == 1001 ? 2 : 1) : 0);
        if (c.response) {
            const kx::ui::Alert& alert = interaction().questions().at(questionsBefore).alert;
            EXPECT_EQ(alert.messageText, QStringLiteral("The existing Kestrix data folder cannot be found"));
            EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("The path\n\"") + stored + QStringLiteral("\"\ndoesn't resolve")))
                << alert.informativeText.toStdString();
            ASSERT_EQ(alert.buttons.size(), 3);
            EXPECT_EQ(alert.buttons.at(0).title, QStringLiteral("Use default location"));
            EXPECT_EQ(alert.buttons.at(1).title, QStringLiteral("Choose..."));
        }
        const auto moved = m_bus->named(QStringLiteral("com.tarnwell.kestrix4.dataFolderMoved"));
        ASSERT_EQ(moved.size(), c.notified ? 1u : 0u);
        if (c.notified) {
            EXPECT_EQ(moved.front().value.toFileItem().nativePath(), chosen);
        }
        // Cancel keeps the key, so the next read asks again.
        if (c.response == 1002) {
            interaction().respond(1002);
            AppDataFolder::dataFolder();
            EXPECT_EQ(int(interaction().questions().size()) - questionsBefore, 2);
        }
    }
}

// A data folder in the preferences that the program did not store (an
// archive's, a hand edit) is asked about once: kept, it is sealed and asked
// about no more; declined, it is forgotten; the answer decides which folder
// is used.
TEST_F(DataFolderTest, AFolderTheProgramDidNotChooseIsUsedOnlyOnceConfirmed)
{
    const QString planted = makePackage(m_sandbox.path("Planted Data"));
    for (const int response : {1000, 1001}) {
        SCOPED_TRACE(response);
        ASSERT_NO_FATAL_FAILURE(storeUnsealed(planted));
        const int questionsBefore = int(interaction().questions().size());
        interaction().respond(response);
        EXPECT_EQ(AppDataFolder::dataFolder().nativePath(), response == 1001 ? planted : defaultData());
        ASSERT_EQ(int(interaction().questions().size()) - questionsBefore, 1);
        const kx::ui::Alert& alert = interaction().questions().at(questionsBefore).alert;
        EXPECT_EQ(alert.messageText, QStringLiteral("Use this data folder?"));
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("\"") + planted + QStringLiteral("\""))) << alert.informativeText.toStdString();
        EXPECT_EQ(keyPresent(), response == 1001);
        // Asked once: the answer stands.
        EXPECT_EQ(AppDataFolder::dataFolder().nativePath(), response == 1001 ? planted : defaultData());
        EXPECT_EQ(int(interaction().questions().size()) - questionsBefore, 1);
    }
}

// The setter stores the URL getter's form; nil removes the key; both notify.
TEST_F(DataFolderTest, SettingTheLocation)
{
    const QString chosen = makePackage(m_sandbox.home() + QStringLiteral("/Data Here"));
    AppDataFolder::setDataFolder(kx::FileItem(chosen));
    EXPECT_EQ(storedKey(), QStringLiteral("~/Data Here"));
    EXPECT_EQ(AppDataFolder::dataFolder().nativePath(), chosen);
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral("/Aliases")));   // the setter makes nothing

    AppDataFolder::setDataFolder({});
    EXPECT_FALSE(keyPresent());
    EXPECT_EQ(AppDataFolder::dataFolder().nativePath(), defaultData());
    const auto moved = m_bus->named(QStringLiteral("com.tarnwell.kestrix4.dataFolderMoved"));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved.at(0).value.toFileItem().nativePath(), chosen);
    EXPECT_TRUE(moved.at(1).value.isNil());

    // Sub-folders are computed, not made; "Documents" may be an alias.
    EXPECT_EQ(AppDataFolder::dataAliasesFolder().nativePath(), defaultData() + QStringLiteral("/Aliases"));
    EXPECT_EQ(AppDataFolder::dataLastSourcesFolder().nativePath(), defaultData() + QStringLiteral("/Last-Sources"));
    EXPECT_FALSE(QFileInfo::exists(defaultData() + QStringLiteral("/Aliases")));
    const QString elsewhere = makePackage(m_sandbox.path("Elsewhere Documents"));
    alias(defaultData() + QStringLiteral("/Documents"), elsewhere);
    EXPECT_EQ(AppDataFolder::dataDocumentsFolder().nativePath(), elsewhere);
}

TEST_F(DataFolderTest, RegisteringDocuments)
{
    const QString aliases = defaultData() + QStringLiteral("/Aliases");
    QDir().mkpath(aliases);
    const QString first = makePackage(m_sandbox.path("First.kx4"));
    const QString second = makePackage(m_sandbox.path("Second.kx4"));
    QString error;
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(first), QStringLiteral("com.example.a"), error));
    const QString entry = aliases + QStringLiteral("/com.example.a");
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(entry)), first);

    // The same document again: nothing is written.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &before), 0);
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(first), QStringLiteral("com.example.a"), error));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // Another document replaces the entry.
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(second), QStringLiteral("com.example.a"), error));
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(entry)), second);
    EXPECT_TRUE(error.isEmpty());

    // Identifiers that are no single path component never leave "Aliases".
    for (const QString& identifier : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                                      QStringLiteral("a/b"), QStringLiteral("x") + QChar(0)}) {
        SCOPED_TRACE(identifier.toStdString());
        QString reason;
        EXPECT_FALSE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(first), identifier, reason));
        EXPECT_EQ(reason, QStringLiteral("The bundle identifier \"") + identifier
                              + QStringLiteral("\" cannot name an index entry."));
    }
    EXPECT_FALSE(QFileInfo::exists(defaultData() + QStringLiteral("/x")));
    EXPECT_FALSE(QFileInfo::exists(aliases + QStringLiteral("/a")));
    EXPECT_EQ(QDir(aliases).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{QStringLiteral("com.example.a")});
}

TEST_F(DataFolderTest, FindingAnApplicationsDocument)
{
    const QString data = defaultData();
    const QString documents = data + QStringLiteral("/Documents");
    const QString entry = data + QStringLiteral("/Aliases/com.example.foo");
    const QString byName = makePackage(documents + QStringLiteral("/Foo.debug.kx4"));
    const QString unresolved = QStringLiteral("Unable to find the document that was associated with the bundle identifier \"com.example.foo\".");
    const QString trash = QStringLiteral("The associated document for \"com.example.foo\" is in the Trash");
    enum class Index { None, Valid, Broken, VolumeTrash, HomeTrash };
    struct Case {
        const char* name;
        const char* application;
        const char* identifier;
        Index index;
        bool aliasOnly;
        QString expected;   // empty: none
        QString error;      // after a start value of "before"
    };
    const QString elsewhere = m_sandbox.path("Elsewhere/Kept.kx4");
    const QList<Case> cases = {
        {"the index entry", "Foo.app", "com.example.foo", Index::Valid, false, elsewhere, "before"},
        {"an entry whose document is gone, then by name", "Foo.app", "com.example.foo", Index::Broken, false, byName, unresolved},
        {"an entry into a volume's Trash", "Foo.app", "com.example.foo", Index::VolumeTrash, false, byName, trash},
        {"an entry into the home Trash", "Foo.app", "com.example.foo", Index::HomeTrash, false, byName, trash},
        {"index only, no entry", "Foo.app", "com.example.foo", Index::None, true, {}, "before"},
        {"index only, broken entry", "Foo.app", "com.example.foo", Index::Broken, true, {}, unresolved},
        {"by name, .debug removed before the extension", "Foo.app", "com.example.foo", Index::None, false, byName, "before"},
        {"no such name", "Bar.app", "com.example.foo", Index::None, false, {}, "before"},
        {"an identifier leading out of Aliases is not followed", "Foo.app", "../Documents/Foo.debug.kx4/..", Index::None,
         false, byName, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(entry);
        QDir(m_sandbox.path("Elsewhere")).removeRecursively();
        QDir(m_sandbox.path("Volume")).removeRecursively();
        QDir(m_sandbox.home() + QStringLiteral("/.Trash")).removeRecursively();
        switch (c.index) {
        case Index::None:
            break;
        case Index::Valid:
            indexEntry(entry, makePackage(elsewhere));
            break;
        case Index::Broken:
            indexEntry(entry, makePackage(elsewhere));
            QDir(elsewhere).removeRecursively();
            break;
        case Index::VolumeTrash:
            indexEntry(entry, makePackage(m_sandbox.path("Volume/.Trashes/501/Foo.kx4")));
            break;
        case Index::HomeTrash:
            indexEntry(entry, makePackage(m_sandbox.home() + QStringLiteral("/.Trash/Foo.kx4")));
            break;
        }
        FakeSourceApplication app = application(QLatin1String(c.application), QLatin1String(c.identifier));
        QString error = QStringLiteral("before");
        const kx::FileItem found = AppDataFolder::documentForApplication(app, error, c.aliasOnly);
        EXPECT_EQ(found.nativePath(), c.expected);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(DataFolderTest, ChoosingANewDocumentsPlace)
{
    const QString documents = defaultData() + QStringLiteral("/Documents");
    makePackage(documents + QStringLiteral("/Foo.kx4"));
    makePackage(documents + QStringLiteral("/Foo (1).kx4"));
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Foo"), QStringLiteral("Foo (2).kx4")},
        {QStringLiteral("Foo.app"), QStringLiteral("Foo (2).kx4")},
        {QStringLiteral("My.App"), QStringLiteral("My.kx4")},
        {QStringLiteral("Bar"), QStringLiteral("Bar.kx4")},
        // Outside names stay one entry of "Documents".
        {QStringLiteral("a/b"), QStringLiteral("a_b.kx4")},
        {QStringLiteral("../x"), QStringLiteral("_.kx4")},
        {QStringLiteral(".."), QStringLiteral("_.kx4")},
        {QStringLiteral("../../Evil.app"), QStringLiteral(".._.._Evil.kx4")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(AppDataFolder::documentForApplicationName(name).nativePath(), documents + QLatin1Char('/') + expected)
            << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Bar.kx4")));
}

TEST_F(DataFolderTest, UpgradingTheOlderLayout)
{
    const QString data = defaultData();
    // Two old folders, each with its alias and a document named alike, one
    // with an invisible item; a plain file; a directory of the user's own
    // that has no "document alias".
    const QString targetB = makePackage(m_sandbox.path("Docs/B.kx4"));
    const QString targetC = makePackage(m_sandbox.path("Docs/C.kx4"));
    alias(data + QStringLiteral("/com.example.b/document alias"), targetB);
    makePackage(data + QStringLiteral("/com.example.b/D.kx4"));
    makePackage(data + QStringLiteral("/com.example.b/.hidden"));
    alias(data + QStringLiteral("/com.example.c/document alias"), targetC);
    makePackage(data + QStringLiteral("/com.example.c/D.kx4"));
    makePackage(data + QStringLiteral("/com.example.c/My.App.kx4"));
    QFile plain(data + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    makePackage(data + QStringLiteral("/Projects/Keep.kx4"));

    QString error;
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error)) << error.toStdString();
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(data + QStringLiteral("/Aliases/com.example.b"))), targetB);
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(data + QStringLiteral("/Aliases/com.example.c"))), targetC);
    QStringList documents = QDir(data + QStringLiteral("/Documents")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    documents.sort();
    EXPECT_EQ(documents, (QStringList{QStringLiteral("D (1).kx4"), QStringLiteral("D.kx4"), QStringLiteral("My.kx4")}));
    QStringList top = QDir(data).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    top.sort();
    EXPECT_EQ(top, (QStringList{QStringLiteral("Aliases"), QStringLiteral("Documents"), QStringLiteral("Projects"),
                                QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Projects/Keep.kx4")));
    // The invisible item is not deleted for good: its old folder went to the
    // Trash with it.
    QStringList trashed;
    for (QDirIterator it(m_sandbox.home() + QStringLiteral("/.Trash"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        trashed << it.next().section(QStringLiteral("/.Trash/"), 1);
    EXPECT_TRUE(trashed.contains(QStringLiteral("com.example.b/.hidden"))) << trashed.join(' ').toStdString();

    // Once "Aliases" exists nothing more happens, even beside an old folder.
    alias(data + QStringLiteral("/com.example.e/document alias"), targetB);
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/com.example.e/document alias")));
}

TEST_F(DataFolderTest, UpgradingAFreshInstallation)
{
    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_TRUE(QFileInfo(defaultData() + QStringLiteral("/Aliases")).isDir());
    EXPECT_TRUE(QFileInfo(defaultData() + QStringLiteral("/Documents")).isDir());
}

TEST_F(DataFolderTest, PreviousGenerationData)
{
    const QString support = m_sandbox.home() + QStringLiteral("/Library/Application Support");
    QDir().mkpath(support);
    QString error = QStringLiteral("before");
    EXPECT_TRUE(AppDataFolder::kestrix3Datafile(QStringLiteral("com.example.a"), error).isNull());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(m_log, QStringList{QStringLiteral("App.kestrix3Datafile unable to find Kestrix 3 data")});

    const QString item = makePackage(support + QStringLiteral("/com.tarnwell.kestrix3/com.example.a"));
    EXPECT_EQ(AppDataFolder::kestrix3Datafile(QStringLiteral("com.example.a"), error).nativePath(), item);
    EXPECT_TRUE(AppDataFolder::kestrix3Datafile(QStringLiteral("com.example.b"), error).isNull());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(m_log.last(), QStringLiteral("App.kestrix3Datafile unable to find Kestrix 3 data for \"com.example.b\"."));
    // An identifier that is no single path component reads nothing outside.
    EXPECT_TRUE(AppDataFolder::kestrix3Datafile(QStringLiteral(".."), error).isNull());

    QDir(support).removeRecursively();
    EXPECT_TRUE(AppDataFolder::kestrix3Datafile(QStringLiteral("com.example.a"), error).isNull());
    EXPECT_EQ(error, QStringLiteral("Unable to access the user's application support folder."));
}

// The search by name takes only what nobody else could have put there: a
// document of the user's own, no link or alias, in a data folder closed to
// others. A data folder open to others is named once.
TEST_F(DataFolderTest, TheSearchByNameTakesOnlyTheUsersOwnDocument)
{
    const QString victim = makePackage(m_sandbox.path("victim/Sample.kx4"));
    struct Case {
        const char* name;
        mode_t mode;
        std::function<bool(const QString& documents)> plant; // false: this user cannot make the case
        bool taken;
    };
    const QList<Case> cases = {
        {"own", 0700, [this](const QString& d) { return !makePackage(d + "/Sample.kx4").isEmpty(); }, true},
        {"open folder", 0777, [this](const QString& d) { return !makePackage(d + "/Sample.kx4").isEmpty(); }, false},
        // Only root can give a document to another user.
        {"another user's", 0700,
         [this](const QString& d) {
             makePackage(d + "/Sample.kx4");
             return ::geteuid() == 0 && ::chown(QFile::encodeName(d + "/Sample.kx4").constData(), 65534, 65534) == 0;
         },
         false},
        {"link", 0700, [&](const QString& d) { return QFile::link(victim, d + "/Sample.kx4"); }, false},
        {"alias", 0700,
         [&](const QString& d) {
             alias(d + "/Sample.kx4", victim);
             return true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString data = m_sandbox.path(QStringLiteral("data %1").arg(QLatin1String(c.name)));
        const QString documents = data + "/Documents";
        ASSERT_TRUE(QDir().mkpath(documents));
        if (!c.plant(documents)) {
            std::cout << "[ skipped ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), c.mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.mode), 0);
        AppDataFolder::setDataFolder(kx::FileItem(data));
        m_log.clear();
        const kx::FileItem found = AppDataFolder::documentNamed(QStringLiteral("Sample.app"));
        EXPECT_EQ(found.nativePath(), c.taken ? documents + "/Sample.kx4" : QString());
        AppDataFolder::documentNamed(QStringLiteral("Sample.app"));
        if (c.mode & S_IWOTH) {
            ASSERT_EQ(m_log.size(), 1) << m_log.join('\n').toStdString();
            EXPECT_TRUE(m_log.first().contains("is open to other users")) << m_log.first().toStdString();
        } else {
            // Which document was taken, or which was passed over and why.
            ASSERT_FALSE(m_log.isEmpty());
            EXPECT_TRUE(m_log.first().contains(documents + "/Sample.kx4")) << m_log.first().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(victim).isDir());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

// An old-layout folder becomes a sealed index entry only when its document
// lies in the data folder itself: one planted with an alias leading
// elsewhere is moved as it is and never followed, and so is one whose alias
// leads nowhere or is no alias at all, its bytes kept.
TEST_F(DataFolderTest, UpgradingSealsOnlyEntriesIntoTheDataFolder)
{
    const QString data = defaultData();
    const QString outside = makePackage(m_sandbox.path("victim/Planted.kx4"));
    // Beside the old folders, so the upgrade leaves it where it is.
    const QString inside = makePackage(data + QStringLiteral("/Projects/In.kx4"));
    ASSERT_FALSE(inside.isEmpty());
    alias(data + QStringLiteral("/com.example.out/document alias"), outside);
    alias(data + QStringLiteral("/com.example.in/document alias"), inside);
    const QString gone = makePackage(data + QStringLiteral("/Projects/Gone.kx4"));
    alias(data + QStringLiteral("/com.example.broken/document alias"), gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const QString notAlias = data + QStringLiteral("/com.example.text/document alias");
    QDir().mkpath(QFileInfo(notAlias).path());
    QFile text(notAlias);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("notes of the user's own\n");
    text.close();
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    const QByteArray brokenBytes = bytesOf(data + QStringLiteral("/com.example.broken/document alias"));
    QString error;
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error)) << error.toStdString();
    EXPECT_EQ(bytesOf(data + QStringLiteral("/Aliases/com.example.broken")), brokenBytes);
    EXPECT_EQ(bytesOf(data + QStringLiteral("/Aliases/com.example.text")), QByteArray("notes of the user's own\n"));
    QString reason;
    EXPECT_TRUE(DocumentIndexAlias::follow(kx::FileItem(data + QStringLiteral("/Aliases/com.example.out")), reason).isNull());
    EXPECT_TRUE(reason.contains(QStringLiteral("was not made by a run of yours"))) << reason.toStdString();
    reason.clear();
    EXPECT_EQ(DocumentIndexAlias::follow(kx::FileItem(data + QStringLiteral("/Aliases/com.example.in")), reason).nativePath(),
              inside)
        << reason.toStdString();
    EXPECT_TRUE(QFileInfo(outside).isDir());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

// The previous generation's data is read as it lies and only when it is the
// user's own: a link (to a folder or in place of the application's item), a
// folder others may write or one of another user's is not imported, each for
// its own reason (a link for being one, not for the mode links have).
TEST_F(DataFolderTest, PreviousGenerationDataIsTakenOnlyWhenTheUsersOwn)
{
    const QString support = m_sandbox.home() + QStringLiteral("/Library/Application Support");
    const QString previous = support + QStringLiteral("/com.tarnwell.kestrix3");
    const QString victim = makePackage(m_sandbox.path("victim/com.example.a"));
    struct Case {
        const char* name;
        std::function<bool()> plant; // false: this user cannot make the case
        const char* reason;
    };
    const QList<Case> cases = {
        {"the folder is a link", [&] { return QDir().mkpath(support) && QFile::link(m_sandbox.path("victim"), previous); },
         "\" is a link, which is not followed, so it is not imported"},
        {"the item is a link", [&] { return QDir().mkpath(previous) && QFile::link(victim, previous + "/com.example.a"); },
         "\" is a link, which is not followed, so it is not imported"},
        {"the folder is open to others",
         [&] { return !makePackage(previous + "/com.example.a").isEmpty() && ::chmod(QFile::encodeName(previous).constData(), 0777) == 0; },
         "\" may be written by other users, so it is not imported"},
        {"the item is another user's",
         [&] {
             makePackage(previous + "/com.example.a");
             return ::geteuid() == 0 && ::chown(QFile::encodeName(previous + "/com.example.a").constData(), 65534, 65534) == 0;
         },
         "\" is not your own (its owner is user 65534), so it is not imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(previous);
        QDir(previous).removeRecursively();
        if (!c.plant()) {
            std::cout << "[ skipped ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        m_log.clear();
        QString error;
        EXPECT_TRUE(AppDataFolder::kestrix3Datafile(QStringLiteral("com.example.a"), error).isNull());
        ASSERT_EQ(m_log.size(), 1);
        EXPECT_TRUE(m_log.first().endsWith(QString::fromLatin1(c.reason))) << m_log.first().toStdString();
    }
    EXPECT_TRUE(QFileInfo(victim).isDir());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

// The helper reads the location and the index the GUI writes.
TEST_F(DataFolderTest, TheHelperFindsTheDocumentThroughTheIndex)
{
    Foundation::init();
    const QString app = m_sandbox.path("Sample.app");
    makeSampleApp(app);
    const QString data = makePackage(m_sandbox.home() + QStringLiteral("/Project Data"));
    AppDataFolder::setDataFolder(kx::FileItem(data));
    QString error;
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error));
    // Saved outside "Documents", so only the index can lead to it.
    const QString path = m_sandbox.path("Kept/Renamed.kx4");
    QDir().mkpath(m_sandbox.path("Kept"));
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(path));
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(path), QStringLiteral("com.example.sample"), error));

    const ProgramResult result = runProgram(builtProgram(QStringLiteral("kxhelper")), {QStringLiteral("-v"), app,
                                                                                       QStringLiteral("-s"), QStringLiteral("x")});
    EXPECT_TRUE(result.outLines().contains(QStringLiteral("datafile:            ") + path)) << result;

    // Moved into the home Trash, it is refused there too.
    QDir().mkpath(m_sandbox.home() + QStringLiteral("/.Trash"));
    ASSERT_TRUE(QDir().rename(path, m_sandbox.home() + QStringLiteral("/.Trash/Renamed.kx4")));
    QFile::remove(data + QStringLiteral("/Aliases/com.example.sample"));
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(m_sandbox.home() + QStringLiteral("/.Trash/Renamed.kx4")),
                                                        QStringLiteral("com.example.sample"), error));
    const ProgramResult trashed = runProgram(builtProgram(QStringLiteral("kxhelper")), {QStringLiteral("-v"), app,
                                                                                        QStringLiteral("-s"), QStringLiteral("x")});
    EXPECT_TRUE(trashed.outText().contains(QStringLiteral("is in the Trash"))) << trashed;
}


// The program's own default data folder, and its Documents and Last-Sources
// folders in it, are never reached through a link planted at their names: the
// link is refused and named once, no folder is handed out, and nothing is
// written where it leads.
TEST_F(DataFolderTest, LinksInTheDefaultDataFolderAreRefusedAndNamed)
{
    struct Row {
        const char* what;
        QString inside; // where the link stands in the default data folder
    };
    const QList<Row> rows = {
        {"the data folder", {}},
        {"its Documents", QStringLiteral("/Documents")},
        {"its Last-Sources", QStringLiteral("/Last-Sources")},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString home = m_sandbox.path(QStringLiteral("linked-home%1").arg(index));
        const QString victim = m_sandbox.path(QStringLiteral("victim%1").arg(index++));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(victim));
        m_sandbox.setEnv("HOME", home.toUtf8());
        const QString linked = defaultData() + row.inside;
        m_log.clear();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).path()));
        ASSERT_TRUE(QFile::link(victim, linked));

        const kx::FileItem documents = AppDataFolder::dataDocumentsFolder();
        const kx::FileItem lastSources = AppDataFolder::dataLastSourcesFolder();
        QString error;
        AppDataFolder::upgradeDocumentStructure(error);
        const kx::FileItem document(makePackage(m_sandbox.path(QStringLiteral("Docs%1/A.kx4").arg(index))));
        AppDataFolder::setDocumentForIdentifier(document, QStringLiteral("com.example.a"), error);
        AppDataFolder::documentForApplicationName(QStringLiteral("A"));

        EXPECT_TRUE(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            << QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
        if (linked == defaultData()) {
            EXPECT_TRUE(AppDataFolder::dataFolder().isNull());
        }
        if (!linked.endsWith(QStringLiteral("/Last-Sources"))) {
            EXPECT_TRUE(documents.isNull());
        }
        if (!linked.endsWith(QStringLiteral("/Documents"))) {
            EXPECT_TRUE(lastSources.isNull());
        }
        const QStringList naming = m_log.filter(QStringLiteral("\"") + linked + QStringLiteral("\" is a link"));
        EXPECT_EQ(naming.size(), 1) << m_log.join('\n').toStdString();
        ASSERT_TRUE(QFile::remove(linked));
    }
}

// A link at one of the data folder's own folders, in the default data folder
// or one the person chose, leads nowhere, and another user's folder there is
// not written into: the index entry is neither taken out nor written there,
// the older layout's documents are not moved there, no package is made there,
// and the folder is named in one line.
TEST_F(DataFolderTest, NothingIsWrittenThroughALinkOrIntoAnotherUsersFolder)
{
    struct Row {
        const char* what;
        bool chosen;  // a data folder the person chose, or the default one
        QString name; // the folder that is a link
        bool others = false; // not a link: the folder itself, another user's
    };
    const QList<Row> rows = {
        {"the default Aliases", false, QStringLiteral("Aliases")},
        {"a chosen folder's Aliases", true, QStringLiteral("Aliases")},
        {"a chosen folder's Documents", true, QStringLiteral("Documents")},
        {"a chosen folder's Aliases of another user", true, QStringLiteral("Aliases"), true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ++index;
        // Giving a folder to another user needs root (CI runs as root).
        if (row.others && ::geteuid() != 0)
            continue;
        m_sandbox.setEnv("HOME", m_sandbox.path(QStringLiteral("home%1").arg(index)).toUtf8());
        ASSERT_TRUE(QDir().mkpath(QDir::homePath()));
        const QString data = row.chosen ? makePackage(m_sandbox.path(QStringLiteral("Chosen%1").arg(index))) : makePackage(defaultData());
        if (row.chosen) {
            ASSERT_NO_FATAL_FAILURE(storeKey(data));
        }
        // The victim holds what an entry or a document of ours would be named.
        const QString linked = data + u'/' + row.name;
        const QString victim = row.others ? linked : m_sandbox.path(QStringLiteral("victim%1").arg(index));
        for (const char* planted : {"/com.example.a", "/Notes.kx4/keep"}) {
            const QString path = victim + QLatin1String(planted);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the victim's own\n");
        }
        if (row.others) {
            for (const char* mine : {"", "/com.example.a", "/Notes.kx4", "/Notes.kx4/keep"})
                ASSERT_EQ(::lchown(QFile::encodeName(victim + QLatin1String(mine)).constData(), 65534, 65534), 0);
        } else {
            ASSERT_TRUE(QFile::link(victim, linked));
        }
        const auto victimNow = [&victim] {
            QStringList found;
            for (QDirIterator it(victim, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 it.hasNext();) {
                const QString path = it.next();
                QFile file(path);
                found << path.mid(victim.size()) + (file.open(QIODevice::ReadOnly) ? u'=' + QString::fromUtf8(file.readAll()) : QString());
            }
            found.sort();
            return found;
        };
        const QStringList before = victimNow();
        // An old-layout folder whose document the upgrade would move into "Documents".
        alias(data + QStringLiteral("/com.example.b/document alias"), makePackage(data + QStringLiteral("/com.example.b/Old.kx4")));
        m_log.clear();

        QString error;
        AppDataFolder::upgradeDocumentStructure(error);
        const kx::FileItem document(makePackage(m_sandbox.path(QStringLiteral("Docs%1/A.kx4").arg(index))));
        QString registered;
        EXPECT_EQ(AppDataFolder::setDocumentForIdentifier(document, QStringLiteral("com.example.a"), registered),
                  row.name != QStringLiteral("Aliases"))
            << registered.toStdString();
        QString made;
        if (row.name == QStringLiteral("Documents")) {
            EXPECT_FALSE(DataFolderPlaces::makePackage(AppDataFolder::documentForApplicationName(QStringLiteral("Notes")), made));
            EXPECT_FALSE(DataFolderPlaces::makePackage(kx::FileItem(linked + QStringLiteral("/Notes.kx4")), made));
        }

        EXPECT_EQ(victimNow(), before);
        const QString naming = QStringLiteral("\"") + linked
                               + (row.others ? QStringLiteral("\" is not your own folder") : QStringLiteral("\" is a link"));
        const QString said = (m_log + QStringList{error, registered, made}).join(u'\n');
        EXPECT_TRUE(said.contains(naming)) << said.toStdString();
    }
}

} // namespace
} // namespace kxtest
