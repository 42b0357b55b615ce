// The data folder and the lookup of an application's document: by alias,
// then by name.

#include "helper/App.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/StateRoot.h"

#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/kit/DataFolderSetting.h"

#include "tests/helper/HelperTestSupport.h"
#include "tests/support/Program.h"
#include "tests/shared/document/DocumentTestSupport.h"
#include "tests/support/FixtureLinks.h"

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

// These tests run the application-to-document lookup against real folders in a sandboxed home. The
// fixture holds a fake application, Sample.app with the identifier com.example.sample, and
// collects the lines the helper prints. Each test lays out a data folder with Documents and
// sometimes Aliases, then asks the shared App instance for the data folder or the document. The
// lookup tries the alias named after the identifier first and falls back to a name search in
// Documents. A refused step shows in the reason, the printed lines or the fault reporter, so tests
// check those along with the path returned.
class LookupTest : public HelperDocumentTest {
protected:
    void SetUp() override
    {
        HelperDocumentTest::SetUp();
        // The sink captures the fixture, so TearDown has to take it off again before the fixture
        // is destroyed.
        kxhelper::setLineSink([this](const QString& line) { m_out.append(line); });
        // App is one instance shared by the whole process. Starting afresh keeps a folder choice
        // or a warning already given in an earlier test from changing what this one sees.
        App::resetInstance();
        m_application.source = kx::FileItem(sandbox().path("Sample.app"));
        m_application.plist = Foundation::NSMutableDictionary::createWithCapacity(1);
        // The identifier doubles as the file name looked up under Aliases, and the reasons quote
        // it.
        m_application.plist->value(QStringLiteral("CFBundleIdentifier"), kx::ns::String::make(QStringLiteral("com.example.sample")).get());
    }
    void TearDown() override
    {
        kxhelper::setLineSink({});
        HelperDocumentTest::TearDown();
    }
    QString defaultData()
    {
        return sandbox().home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
    }
    // A document is a folder here, not a file. mkpath also makes the missing parents, so this call
    // creates Documents and the data folder as well.
    void makeDocument(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder + QLatin1Char('/') + name);
    }
    FakeSourceApplication m_application;
    QStringList m_out;
};

TEST_F(LookupTest, DefaultDataFolderIsMadeQuietly)
{
    // Asking for the folder is what creates it: nothing before this line made it.
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    EXPECT_TRUE(QFileInfo(defaultData()).isDir());
    EXPECT_TRUE(m_out.isEmpty());
}

TEST_F(LookupTest, AStoredDataFolderThatIsGoneFallsBackWithALine)
{
    const QString moved = sandbox().path("Moved Data");
    QDir().mkpath(moved);
    auto defaults = kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
    // The GUI keeps the folder's file URL as its text.
    const QString url = kx::ns::Url::fileURLWithPath(moved, true)->absoluteString();
    ASSERT_TRUE(defaults->setObject(kx::ns::String::make(url), QStringLiteral("dataRepositryURL")));
    // Sealing takes no path and works on the stored setting, so it has to come after setObject.
    ASSERT_TRUE(DataFolderSetting::sealStored());
    EXPECT_EQ(App::instance().dataFolder().nativePath(), moved);
    EXPECT_TRUE(m_out.isEmpty());

    QDir(moved).removeRecursively();
    // A plain file now takes the folder's name, so the path still exists but is no folder. App is
    // not reset in between: the same instance has to notice the change on its next call.
    writeFile(moved, "now a file");
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    // Asked twice on purpose. The fallback is reported on every call, hence two lines below,
    // unlike the warning about an open folder, which comes once a run.
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    ASSERT_EQ(m_out.size(), 2);
    EXPECT_EQ(m_out.first(), QStringLiteral("Kestrix Data folder cannot be found at \"") + moved
                                 + QStringLiteral("\" reverting to default location. Please correct in the Kestrix 4 "
                                                  "application, preferences."));
}

TEST_F(LookupTest, AliasThenNameSearch)
{
    const QString data = defaultData();
    const QString documents = data + QStringLiteral("/Documents");
    QDir().mkpath(data + QStringLiteral("/Aliases"));
    // This is what the name search finds for Sample.app. Getting this path back below therefore
    // means that the alias was passed over.
    makeDocument(documents, QStringLiteral("Sample.kx4"));
    const kx::FileItem alias(data + QStringLiteral("/Aliases/com.example.sample"));
    QString error;

    // A link or an alias that no run of this user's sealed leads nowhere:
    // an archive may have put it there.
    makeDocument(sandbox().path("Elsewhere"), QStringLiteral("Other.kx4"));
    ASSERT_TRUE(kxtest::createSymbolicLink(alias, sandbox().path("Elsewhere/Other.kx4"), error));
    QString reason;
    // The reason is filled although a document is found, so a caller can't take a non-empty reason
    // as a failed lookup; only a null item means that.
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_TRUE(reason.contains(QStringLiteral("was not made by a run of yours, so it is not followed."))) << reason.toStdString();
    QFile::remove(alias.nativePath());
    // This helper writes an alias without the seal. DocumentIndexAlias::write, used further down
    // for the same target, adds it, and that difference alone decides whether the alias is
    // followed.
    ASSERT_TRUE(kxtest::writeAlias(alias.nativePath(), sandbox().path("Elsewhere/Other.kx4")));
    // The reason is an out parameter shared by all the steps. Clearing it makes sure the text
    // checked next comes from this call and not the one before.
    reason.clear();
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_TRUE(reason.contains(QStringLiteral("was not made by a run of yours, so it is not followed."))) << reason.toStdString();

    // The sealed alias leads to its document.
    QFile::remove(alias.nativePath());
    ASSERT_TRUE(DocumentIndexAlias::write(alias, kx::FileItem(sandbox().path("Elsewhere/Other.kx4")), error));
    reason.clear();
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), sandbox().path("Elsewhere/Other.kx4"));
    EXPECT_TRUE(reason.isEmpty());

    // An alias whose document is gone: the reason, and the name search still finds one.
    QDir(sandbox().path("Elsewhere/Other.kx4")).removeRecursively();
    reason.clear();
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Unable to find the document that was associated with the bundle identifier "
                                                 "\"com.example.sample\"."))) << reason.toStdString();

    // An alias into another volume's Trash is refused.
    QFile::remove(alias.nativePath());
    makeDocument(sandbox().path("Volume/.Trashes/501"), QStringLiteral("Sample.kx4"));
    // The alias is sealed and its document exists, so the .Trashes folder in the path is the only
    // ground left for refusing it.
    ASSERT_TRUE(DocumentIndexAlias::write(alias, kx::FileItem(sandbox().path("Volume/.Trashes/501/Sample.kx4")), error));
    reason.clear();
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_EQ(reason, QStringLiteral("The associated document for \"com.example.sample\" is in the Trash"));
}

// The default data folder's index is not looked in through a link planted at
// its name: the link is named once, and the document is still found by name.
TEST_F(LookupTest, AnIndexThatIsALinkIsNotLookedIn)
{
    // In the default data folder, and in one the person chose.
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen" : "default");
        QStringList said;
        // The reporter keeps a reference to a list that lives for one pass of the loop, so it is
        // taken off at the end of the pass.
        kx::system::StateRoot::setFaultReporter([&said](const QString& line) { said.append(line); });
        const QString data = chosen ? sandbox().path("Chosen Data") : defaultData();
        if (chosen) {
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_TRUE(DataFolderSetting::store(data));
        }
        const QString documents = data + QStringLiteral("/Documents");
        makeDocument(documents, QStringLiteral("Sample.kx4"));
        const QString victim = sandbox().path(chosen ? "victim-chosen" : "victim");
        ASSERT_TRUE(QDir().mkpath(victim));
        makeDocument(sandbox().path("Elsewhere"), QStringLiteral("Other.kx4"));
        QString error;
        // The alias behind the link is properly sealed. If the index were read through the link,
        // the lookup would return Other.kx4, so getting Sample.kx4 shows that the link itself
        // stopped it.
        ASSERT_TRUE(DocumentIndexAlias::write(kx::FileItem(victim + QStringLiteral("/com.example.sample")),
                                              kx::FileItem(sandbox().path("Elsewhere/Other.kx4")), error))
            << error.toStdString();
        ASSERT_TRUE(QFile::link(victim, data + QStringLiteral("/Aliases")));

        QString reason;
        EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
        // The second lookup is there for the count below: in the default folder the link may be
        // named only once over both calls.
        EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
        // Nothing may be written through the link either: the folder behind it still holds just
        // the alias put there above.
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"com.example.sample"});
        const QString naming = QStringLiteral("\"") + data + QStringLiteral("/Aliases\" is a link");
        // The two folders report by different ways: for a chosen folder the link is named in the
        // lookup's reason, for the default one through StateRoot's fault reporter.
        if (chosen) {
            EXPECT_TRUE(reason.contains(naming)) << reason.toStdString();
        } else {
            EXPECT_EQ(said.filter(naming).size(), 1) << said.join('\n').toStdString();
        }
        kx::system::StateRoot::setFaultReporter({});
        ASSERT_TRUE(QFile::remove(data + QStringLiteral("/Aliases")));
        DataFolderSetting::forget();
    }
}

TEST_F(LookupTest, NameSearchRules)
{
    struct Case {
        const char* application;
        const char* document;
        bool found;
    };
    // Both names lose their extension and one ".debug" before they are compared without case.
    // "Sample.debug.app" becomes "Sample.debug", then "Sample", and matches "sample" from
    // "sample.kx4". "My App 1.2" loses ".2" and becomes "My App 1", which doesn't match "My App
    // 1.2" from its document.
    const QList<Case> cases = {
        {"Sample.debug.app", "sample.kx4", true},  // ".debug" removed once, case ignored
        {"Sample.app", "Sample.debug.kx4", true},
        {"Tool", "Tool", true},                    // no extension on either side
        {"Tool", "Tool.kx4", true},
        {"My App 1.2.app", "My App 1.2.kx4", true},
        {"My App 1.2", "My App 1.2.kx4", false},    // the dot in the name is taken as an extension
        {"Sample.app", "Other.kx4", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        App::resetInstance();
        // Each case gets a home of its own. In a shared one the last case would find the first
        // case's sample.kx4 for Sample.app and fail.
        const QString home = sandbox().path(QStringLiteral("home%1").arg(index++));
        QDir().mkpath(home);
        sandbox().setEnv("HOME", home.toUtf8());
        const QString documents = home + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Documents");
        makeDocument(documents, QLatin1String(c.document));
        m_application.source = kx::FileItem(sandbox().path(QLatin1String(c.application)));
        QString reason;
        const kx::FileItem found = App::instance().documentForApplication(m_application, reason);
        EXPECT_EQ(!found.isNull(), c.found) << c.application << " / " << c.document;
    }
}

// The search by name takes a document on its name alone, so only one nobody
// else could have put there: in a data folder closed to others (a team share
// is not), the user's own and no link. The run says which one it took.
TEST_F(LookupTest, NameSearchTakesOnlyTheUsersOwnDocumentInAClosedFolder)
{
    struct Case {
        const char* name;
        mode_t dataMode;
        // Makes Documents/Sample.kx4 in `documents`; false: the case cannot be
        // made by this user.
        std::function<bool(const QString& documents)> plant;
        const char* refusal; // empty: the document is taken
    };
    // Each refused case breaks one rule only: the open folder holds the user's own document, while
    // the foreign document and the link lie in folders with mode 0700. The refusal text thus shows
    // which check answered.
    const QList<Case> cases = {
        {"own", 0700, [this](const QString& d) { makeDocument(d, "Sample.kx4"); return true; }, ""},
        {"open folder", 0777, [this](const QString& d) { makeDocument(d, "Sample.kx4"); return true; },
         "may be written by other users (mode 0777)"},
        // Only root can give a document to another user.
        {"another user's", 0700,
         [this](const QString& d) {
             // Without root the test on the user id ends the expression before chown is tried, and
             // the false result makes the loop skip the case.
             makeDocument(d, "Sample.kx4");
             return ::geteuid() == 0 && ::chown(QFile::encodeName(d + "/Sample.kx4").constData(), 65534, 65534) == 0;
         },
         "is not your own (its owner is user 65534)"},
        {"link", 0700,
         [this](const QString& d) {
             makeDocument(sandbox().path("victim"), "Sample.kx4");
             return QFile::link(sandbox().path("victim/Sample.kx4"), d + "/Sample.kx4");
         },
         "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App::resetInstance();
        m_out.clear();
        const QString data = sandbox().path(QStringLiteral("data-%1").arg(QLatin1String(c.name)).replace(' ', '-'));
        const QString documents = data + "/Documents";
        ASSERT_TRUE(QDir().mkpath(documents));
        if (!c.plant(documents)) {
            std::cout << "[ skipped ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        // The mode is set with chmod after planting, because the umask would take bits away from a
        // folder made with 0777.
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.dataMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), c.dataMode), 0);
        auto defaults = kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
        ASSERT_TRUE(defaults->setObject(kx::ns::String::make(kx::ns::Url::fileURLWithPath(data, true)->absoluteString()),
                                        QStringLiteral("dataRepositryURL")));
        ASSERT_TRUE(DataFolderSetting::sealStored()); // as the program stores its choice

        QString reason;
        const kx::FileItem found = App::instance().documentForApplication(m_application, reason);
        if (QLatin1String(c.refusal).isEmpty()) {
            EXPECT_EQ(found.nativePath(), documents + "/Sample.kx4");
            EXPECT_TRUE(App::instance().documentFoundHow().contains(documents + "/Sample.kx4\" by the application's name"))
                << App::instance().documentFoundHow().toStdString();
            EXPECT_TRUE(m_out.isEmpty());
            continue;
        }
        EXPECT_TRUE(found.isNull()) << found.nativePath().toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(c.refusal))) << reason.toStdString();
        // A folder open to others is named as such, once a run.
        reason.clear();
        // Only the side effect counts here: after two lookups the warning about an open folder
        // must still stand once in the collected lines.
        App::instance().documentForApplication(m_application, reason);
        // 0777 has the write bit for others (0002) set and 0700 has not, so a line is expected in
        // the open folder case alone.
        const bool open = c.dataMode & S_IWOTH;
        EXPECT_EQ(m_out.size(), open ? 1 : 0) << m_out.join('\n').toStdString();
        if (open && !m_out.isEmpty()) {
            EXPECT_TRUE(m_out.first().contains("\"" + data + "\" is open to other users")) << m_out.first().toStdString();
        }
    }
    // The victim is untouched.
    EXPECT_TRUE(QFileInfo(sandbox().path("victim/Sample.kx4")).isDir());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

} // namespace
} // namespace kxtest
