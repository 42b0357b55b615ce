// The release folder of a deploy run, through the built kxhelper with the
// stand-in tools: a release folder that is the application, lies inside it,
// holds the application or the project document, or lies in the Trash is
// refused before anything is copied (renewing it would move them to the
// Trash, writing into the bundle would break its seal, emptying the Trash
// would delete the release), and a run in place says that it changes the
// source.

#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <unistd.h>

namespace kxtest {
namespace {

using wrapkit::WrapDocument;

const QString kAdvice = QStringLiteral("A wrap writes its result into the release folder and moves what the folder held "
                                       "before to the Trash. Please choose a destination that neither lies inside the "
                                       "application nor holds it or the project document.");

class ReleaseFolderTest : public HelperRunTest {
protected:
    void SetUp() override
    {
        HelperRunTest::SetUp();
        m_toolbox = sandbox().toolbox();
    }

    ProgramResult wrap(const QString& app, const QString& document, const QStringList& extra = {})
    {
        return runHelper(QStringList{app, "-doc", document, "-v", "-deploy"} + extra);
    }

    ProgramResult tool(const QString& macPath, const QStringList& arguments) const
    {
        return runProgram(m_toolbox + macPath, arguments);
    }

    static QList<QJsonObject> records(const ProgramResult& run) { return wrapkit::errorRecords(run.outLines()); }

    // Every item below `root` with its kind, link target and content digest.
    static QStringList tree(const QString& root) { return wrapkit::contentTree(root, false); }

    // What the user's Trash holds.
    QStringList trashed()
    {
        return QDir(sandbox().home() + "/.Trash").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A wrap of `app` with a document of `spec` ends before the copy with one
    // record saying `message` (kept in `record`), and nothing below `watched`
    // changes.
    void expectRefusedBeforeTheCopy(const QString& app, const QString& document, const WrapDocument& spec,
                                    const QString& message, const QString& watched, QJsonObject* record = nullptr)
    {
        QDir(document).removeRecursively();
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
        const QStringList before = tree(watched);
        const ProgramResult run = wrap(app, document);
        EXPECT_EQ(run.exitCode, 1) << run;
        const QList<QJsonObject> found = records(run);
        ASSERT_EQ(found.size(), 1) << run;
        EXPECT_EQ(found.first().value("message").toString(), message) << run;
        EXPECT_FALSE(run.outText().contains("App to temporary location")) << "nothing is copied: " << run;
        EXPECT_EQ(tree(watched), before) << "nothing is made, moved or changed";
        if (record)
            *record = found.first();
    }

    QString m_toolbox;
};

// Each way a release folder can take in the source or the document: the run
// ends with the deploy copy's status and one record naming both paths, and
// nothing in the sandbox has changed or gone to the Trash. The sub-folder is
// taken after its tokens are filled and links are followed, as the run would
// make it.
TEST_F(ReleaseFolderTest, AFolderThatHoldsOrLiesInTheSourceIsRefusedBeforeTheCopy)
{
    kxtest::ranAgainAsNobody();
    const QString parent = sandbox().path("Parent");
    const QString root = parent + "/Work";
    const QString app = root + "/In/build/Sample.app";
    makeSampleApp(app);
    const QString document = root + "/Docs/Sample.kx4";
    QDir().mkpath(root + "/Docs");
    QDir().mkpath(root + "/Out");
    ASSERT_TRUE(QFile::link(root + "/In", root + "/Link"));
    const QString holdsApp = "\" holds the application \"" + app + "\".";

    struct Case {
        const char* name;
        quint64 options;
        QString path;
        QString subFolder;
        QString message;
    };
    const QList<Case> cases = {
        {"a parent folder with the project's folder as its sub-folder", 3, root, "In",
         "The release folder \"" + root + "/In" + holdsApp},
        {"the work folder's parent and its name", 3, parent, "Work", "The release folder \"" + root + holdsApp},
        {"a sub-folder that is the application's own folder", 3, root + "/In", "build",
         "The release folder \"" + root + "/In/build" + holdsApp},
        {"a link to the project's folder", 3, root + "/Link", "build",
         "The release folder \"" + root + "/Link/build" + holdsApp},
        {"the application itself as the sub-folder", 3, root + "/In/build", "Sample.app",
         "The release folder \"" + app + "\" is the application \"" + app + "\" itself."},
        {"the application itself, named by a token", 3, root + "/In/build", "$(bundleName).app",
         "The release folder \"" + app + "\" is the application \"" + app + "\" itself."},
        {"a folder inside the bundle", 1, app + "/Contents/Resources", "",
         "The release folder \"" + app + "/Contents/Resources\" lies inside the application \"" + app + "\"."},
        {"a new sub-folder inside the bundle", 3, app + "/Contents", "Release",
         "The release folder \"" + app + "/Contents/Release\" lies inside the application \"" + app + "\"."},
        {"the folder of the project document", 3, root, "Docs",
         "The release folder \"" + root + "/Docs\" holds the project document \"" + document + "\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrapDocument spec;
        spec.team = false;
        spec.destination = c.path;
        spec.destinationOptions = c.options;
        spec.subFolderName = c.subFolder;
        QJsonObject record;
        expectRefusedBeforeTheCopy(app, document, spec, c.message, parent, &record);
        EXPECT_EQ(record.value("resolution").toString(), kAdvice);
        EXPECT_EQ(trashed(), QStringList{});
    }
}

// A release folder is never made in the Trash, and an application there is
// not changed in place: emptying the Trash would take the result with it.
// The run ends before the copy, with one record naming the folder.
TEST_F(ReleaseFolderTest, NoReleaseIsMadeInTheTrash)
{
    kxtest::ranAgainAsNobody();
    const QString trash = sandbox().home() + "/.Trash";
    const QString app = trash + "/Sample.app";
    const QString document = sandbox().path("Sample.kx4");
    struct Case {
        const char* name;
        quint64 options;
        QString path;
        QString folder;
    };
    const QList<Case> cases = {
        {"a sub-folder beside the trashed application", 2, {}, trash + "/Release"},
        {"the trashed application changed in place", 0, {}, trash},
        {"a destination folder in the Trash", 1, trash + "/Out", trash + "/Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(trash).removeRecursively();
        makeSampleApp(app);
        QDir().mkpath(trash + "/Out");
        WrapDocument spec;
        spec.team = false;
        spec.destination = c.path;
        spec.destinationOptions = c.options;
        spec.subFolderName = "Release";
        expectRefusedBeforeTheCopy(app, document, spec, "The release folder \"" + c.folder + "\" lies in the Trash.", trash);
    }
}

// Folders are compared as files, not by their paths: the application's
// folder reached under another path (a bind mount, made in a mount namespace
// of the run's own, so that nothing outlives it) still holds the
// application. Only root may make one.
TEST_F(ReleaseFolderTest, AFolderReachedUnderAnotherPathIsComparedAsTheSameFolder)
{
    if (::geteuid() != 0 || !runProgram("unshare", {"--mount", "true"}).ok())
        GTEST_SKIP() << "a bind mount needs root's rights and a mount namespace of its own";
    const QString work = sandbox().path("Work");
    const QString build = work + "/In/build";
    const QString app = build + "/Sample.app";
    makeSampleApp(app);
    const QString mirror = work + "/Mirror";
    QDir().mkpath(mirror);
    const QString document = work + "/Sample.kx4";
    WrapDocument spec;
    spec.team = false;
    spec.destination = mirror;
    spec.destinationOptions = 1;
    ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
    const QStringList before = tree(work);

    const ProgramResult run = runProgram(
        "unshare", {"--mount", "--propagation", "private", "sh", "-c", "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                    "sh", build, mirror, builtProgram("kxhelper"), app, "-doc", document, "-v", "-deploy"});
    EXPECT_EQ(run.exitCode, 1) << run;
    const QList<QJsonObject> found = records(run);
    ASSERT_EQ(found.size(), 1) << run;
    EXPECT_EQ(found.first().value("message").toString(),
              "The release folder \"" + mirror + "\" holds the application \"" + app + "\".");
    EXPECT_FALSE(run.outText().contains("App to temporary location")) << "nothing is copied: " << run;
    EXPECT_EQ(tree(work), before);
    EXPECT_EQ(trashed(), QStringList{});
}

// A signed application with a destination inside its own bundle: the run
// writes nothing there, so its seal stays whole.
TEST_F(ReleaseFolderTest, ADestinationInsideASignedSourceLeavesItsSealWhole)
{
    kxtest::ranAgainAsNobody();
    ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", wrapkit::kAllIdentities), QString());
    const QString built = sandbox().path("Build/Sample.app");
    makeSampleApp(built);
    const QString in = sandbox().path("In");
    QDir().mkpath(in);
    const QString document = sandbox().path("Sample.kx4");
    WrapDocument spec;
    spec.destination = in;
    ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
    const ProgramResult signing = wrap(built, document);
    ASSERT_EQ(signing.exitCode, 0) << signing;
    const QString app = in + "/Sample.app";
    ASSERT_TRUE(tool("/usr/bin/codesign", {"--verify", "--strict", app}).ok());

    QDir(document).removeRecursively();
    spec.destination = app + "/Contents/Resources";
    ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
    const QStringList before = tree(app);
    const ProgramResult run = wrap(app, document);
    EXPECT_EQ(run.exitCode, 1) << run;
    const QList<QJsonObject> found = records(run);
    ASSERT_EQ(found.size(), 1) << run;
    EXPECT_EQ(found.first().value("message").toString(),
              "The release folder \"" + app + "/Contents/Resources\" lies inside the application \"" + app + "\".");
    EXPECT_EQ(tree(app), before);
    const ProgramResult verify = tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", app});
    EXPECT_TRUE(verify.ok()) << verify;
}

// The document's explicit choice of the application's own folder (no
// destination, or that folder as its path) still signs the source in place,
// and the log says so in one line; a run elsewhere does not say it.
TEST_F(ReleaseFolderTest, ARunInPlaceSaysThatItChangesTheSource)
{
    kxtest::ranAgainAsNobody();
    const QString app = sandbox().path("In/Sample.app");
    const QString document = sandbox().path("Sample.kx4");
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString line = "copy:                The destination is the application's own folder: \"" + app
                         + "\" itself is changed and signed, no copy is made.";
    struct Case {
        const char* name;
        quint64 options;
        QString path;
        bool inPlace;
    };
    const QList<Case> cases = {
        {"no destination", 0, {}, true},
        {"the application's own folder", 1, sandbox().path("In"), true},
        {"another folder", 1, out, false},
        {"a sub-folder of the application's folder", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sandbox().path("In")).removeRecursively();
        makeSampleApp(app);
        WrapDocument spec;
        spec.team = false;
        spec.destination = c.path;
        spec.destinationOptions = c.options;
        spec.subFolderName = "Release";
        QDir(document).removeRecursively();
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
        const ProgramResult run = wrap(app, document);
        EXPECT_EQ(run.exitCode, 0) << run;
        EXPECT_EQ(run.outLines().count(line), c.inPlace ? 1 : 0) << run;
        EXPECT_EQ(run.outText().contains("App to temporary location"), !c.inPlace) << run;
    }
}

} // namespace
} // namespace kxtest
