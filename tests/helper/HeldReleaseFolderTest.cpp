// The release folder of a deploy run is held from its check to the move into
// place: a release folder that is a link, another user's, or open to other
// users' writes is refused before anything is copied; one swapped for a link
// after the check (in a parent others may write) makes the move refuse, with
// the source and the earlier release as they were; and what a new release
// replaces goes to the Trash. The swaps are made at each step by the run's
// own seam, never by a wait.

#include "helper/App.h"
#include "helper/helperProgress.h"
#include "helper/localizedLogging.h"

#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/HeldFolder.h"

#include "tests/helper/InProcessRun.h"
#include "tests/helper/WrapKit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A folder others may write, without the sticky bit: anyone could rename
// what is in it.
void makeShared(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
}

// A deploy of `source` to `folder` (and its sub-folder when given), copy
// and move, with nothing signed, in this process.
void deployInProcess(const QString& source, const QString& documentPath, const QString& folder, const QString& subFolder)
{
    ASSERT_TRUE(freshRunOn(source));
    App& app = App::instance();
    app.document->setFile(kx::FileItem(documentPath));
    app.document->setChannel(1);
    app.action = "deploy";
    app.sessionCopyArguments = "--norsrc --noacl --noqtn --noextattr";
    app.document->destination->value("options", kx::ns::Number::withInteger(subFolder.isEmpty() ? 1 : 3).get());
    app.document->destination->value("path", kx::ns::String::make(folder).get());
    app.document->destination->value("subFolderName", kx::ns::String::make(subFolder).get());
    ASSERT_TRUE(app.copyApplication());
    App::WrapRun run;
    run.sourcePath = source;
    run.progress = std::make_unique<helperProgress>("Sample.app", "Modify:Sign:Verify", app.fromIDE);
    EXPECT_EQ(app.finishWrapRun(run), App::kExitNormal);
}

class HeldReleaseFolderTest : public HelperRunTest {
protected:
    QStringList trashed()
    {
        return QDir(sandbox().home() + "/.Trash").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// Through the built program: the release folder `<share>/Release` in a
// shared folder is refused before the copy when it is a link (here to the
// user's own folder holding a Sample.app of theirs), not the user's own, or
// open to others' writes; the user's files stay as they were.
TEST_F(HeldReleaseFolderTest, AReleaseFolderALinkOrOpenToOthersIsRefusedBeforeTheCopy)
{
    const QString app = sandbox().path("In/Sample.app");
    makeSampleApp(app);
    const QString share = sandbox().path("share");
    const QString mine = sandbox().path("Applications");
    writeFile(mine + "/Sample.app/mine.txt", "the user's own");
    const QString document = sandbox().path("Sample.kx4");
    wrapkit::WrapDocument spec;
    spec.team = false;
    spec.destination = share;
    spec.destinationOptions = 3;
    spec.subFolderName = "Release";
    ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
    const QString release = share + "/Release";

    struct Case {
        const char* name;
        std::function<bool()> make; // false: cannot be made by this user
        QString reason;
    };
    const QList<Case> cases = {
        {"a link to the user's own folder", [&] { return QFile::link(mine, release); },
         "\"" + release + "\" is a link, and a run writes only into a folder it reaches without one."},
        {"a folder others may write",
         [&] { return QDir().mkdir(release) && ::chmod(QFile::encodeName(release).constData(), 0777) == 0; },
         "\"" + release + "\" may be written by other users (mode 0777), who could change what it holds."},
        {"another user's folder",
         [&] { return ::geteuid() == 0 && QDir().mkdir(release) && ::chown(QFile::encodeName(release).constData(), 65534, 65534) == 0; },
         "\"" + release + "\" is not your own folder (its owner is user 65534)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(release);
        QDir(release).removeRecursively();
        makeShared(share);
        if (!c.make()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can give a folder to another user\n";
            continue;
        }
        const QStringList before = wrapkit::contentTree(sandbox().path("."), false);
        const ProgramResult run = runHelper({app, "-doc", document, "-v", "-deploy"});
        EXPECT_EQ(run.exitCode, 1) << run;
        const QList<QJsonObject> records = wrapkit::errorRecords(run.outLines());
        ASSERT_EQ(records.size(), 1) << run;
        EXPECT_EQ(records.first().value("message").toString(), "The release folder " + c.reason) << run;
        EXPECT_FALSE(run.outText().contains("App to temporary location")) << "nothing is copied: " << run;
        EXPECT_EQ(readFile(mine + "/Sample.app/mine.txt"), "the user's own");
        EXPECT_EQ(wrapkit::contentTree(sandbox().path("."), false), before) << "nothing is made, moved or changed";
        EXPECT_EQ(trashed(), QStringList{});
    }
}

// Through the built program: a link at the release folder (or on the way to
// it) that stands in a folder someone else may write could have been put
// there by them (`<share>/Release → ~/Applications`), so the run refuses it
// before the copy, naming the link and that folder, and the folder it leads
// to keeps what it held. A link of the user's own in a sticky folder is
// theirs: no one else could have put it there or replaced it. As root (the
// other user's folder and link given to nobody) and as an ordinary user.
TEST_F(HeldReleaseFolderTest, ALinkInAFolderOthersMayWriteIsNoReleaseFolder)
{
    const QString app = sandbox().path("In/Sample.app");
    makeSampleApp(app);
    const QString share = sandbox().path("share");
    const QString mine = sandbox().path("Applications");
    const QString document = sandbox().path("Sample.kx4");
    const auto give = [](const QString& path, bool link) {
        const QByteArray name = QFile::encodeName(path);
        return ::geteuid() == 0 && (link ? ::lchown(name.constData(), 65534, 65534) : ::chown(name.constData(), 65534, 65534)) == 0;
    };
    const QString othersMayWrite = "\", which other users may write (mode 0777): someone else could have put it there, so a "
                                   "run does not follow it.";
    struct Case {
        const char* name;
        mode_t shareMode;
        QString link;        // made in share, to `mine`
        QString chosen;      // the document's destination
        QString subFolder;
        std::function<bool()> give; // false: only root can give a folder or link to another user
        QString reason;      // empty: not refused
    };
    const QList<Case> cases = {
        {"the document's folder", 0777, "Release", share + "/Release", {}, [] { return true; },
         "\"" + share + "/Release\" is a link in \"" + share + othersMayWrite},
        {"the folder above the sub-folder", 0777, "Out", share + "/Out", "Release", [] { return true; },
         "\"" + share + "/Out\" is a link in \"" + share + othersMayWrite},
        {"a folder on the way", 0777, "Link", share + "/Link/Out", {}, [] { return true; },
         "\"" + share + "/Link/Out\" is reached through \"" + share + "/Link\", a link in \"" + share + othersMayWrite},
        {"in another user's folder", 0755, "Release", share + "/Release", {}, [&] { return give(share, false); },
         "\"" + share + "/Release\" is a link in \"" + share
             + "\", which is not your own folder (its owner is user 65534): someone else could have put it there, so a "
               "run does not follow it."},
        {"another user's link in a sticky folder", 01777, "Release", share + "/Release", {},
         [&] { return give(share + "/Release", true); },
         "\"" + share + "/Release\" is a link in \"" + share
             + "\", which other users may write (mode 1777): someone else could have put it there, so a run does not "
               "follow it."},
        {"the user's own link in a sticky folder", 01777, "Release", share + "/Release", {}, [] { return true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(share).constData(), 0755);
        QDir(share).removeRecursively();
        QDir(mine).removeRecursively();
        QDir(sandbox().home() + "/.Trash").removeRecursively();
        writeFile(mine + "/Sample.app/mine.txt", "the user's own");
        writeFile(mine + "/Out/Sample.app/mine.txt", "the user's own");
        ASSERT_TRUE(QDir().mkpath(share));
        ASSERT_TRUE(QFile::link(mine, share + "/" + c.link));
        ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), c.shareMode), 0);
        if (!c.give()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can give a folder or link to another user\n";
            continue;
        }
        wrapkit::WrapDocument spec;
        spec.team = false;
        spec.destination = c.chosen;
        spec.destinationOptions = c.subFolder.isEmpty() ? 1 : 3;
        spec.subFolderName = c.subFolder;
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
        const QStringList before = wrapkit::contentTree(mine, false);
        const ProgramResult run = runHelper({app, "-doc", document, "-v", "-deploy"});
        const QList<QJsonObject> records = wrapkit::errorRecords(run.outLines());
        if (c.reason.isEmpty()) {
            for (const QJsonObject& record : records)
                EXPECT_FALSE(record.value("message").toString().startsWith("The release folder ")) << run;
            EXPECT_TRUE(run.outText().contains("App to temporary location")) << run;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run;
        ASSERT_EQ(records.size(), 1) << run;
        EXPECT_EQ(records.first().value("message").toString(), "The release folder " + c.reason) << run;
        EXPECT_FALSE(run.outText().contains("App to temporary location")) << "nothing is copied: " << run;
        EXPECT_EQ(wrapkit::contentTree(mine, false), before) << "nothing is made, moved or changed where the link leads";
        EXPECT_EQ(trashed(), QStringList{});
    }
    ::chmod(QFile::encodeName(share).constData(), 0755);
    if (::geteuid() == 0)
        kxtest::ranAgainAsNobody();
}

// A start names in one line the copies earlier runs kept in the temporary
// folder, and removes none of them; a ~/Library that is a link is named in
// one line too.
TEST_F(HeldReleaseFolderTest, AStartNamesTheKeptCopiesOnceAndRemovesNone)
{
    const QString kept = QDir::tempPath() + "/Sample.app (kept by Kestrix)-Ab12Cd";
    writeFile(kept + "/Sample.app/Contents/Info.plist", "kept");
    const QString library = sandbox().home() + "/Library";
    ASSERT_TRUE(QDir(library).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Elsewhere")));
    ASSERT_TRUE(QFile::link(sandbox().path("Elsewhere"), library));
    const ProgramResult run = runHelper({});
    const QString named = "Copies that earlier runs kept for you stay in the temporary folder until you remove them: \"" + kept + "\".";
    EXPECT_EQ(run.errText().count(named), 1) << run;
    EXPECT_EQ(run.errText().count("\"" + library + "\" is a link: nothing private is kept in it"), 1) << run;
    EXPECT_EQ(readFile(kept + "/Sample.app/Contents/Info.plist"), "kept");
    EXPECT_EQ(QDir(sandbox().path("Elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
        << "nothing goes through the link";
}

// In process, with the run's seam: the deploy copy and the move into place.
class HeldReleaseFolderRunTest : public HeldReleaseFolderTest {
protected:
    void SetUp() override
    {
        HeldReleaseFolderTest::SetUp();
        AppKit::consoleInit();
        kxMessageObject::setLineWriter([this](const QString& line) { lines << line; });
        kxErrorObject::reportedErrors = false;
        source = sandbox().path("In/Sample.app");
        makeSampleApp(source);
    }
    void TearDown() override
    {
        kx::system::setHeldPlaceHook({});
        kxMessageObject::setLineWriter({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        HeldReleaseFolderTest::TearDown();
    }

    void deploy(const QString& folder, const QString& subFolder)
    {
        lines.clear();
        deployInProcess(source, sandbox().path("Sample.kx4"), folder, subFolder);
    }

    QJsonObject lastRecord() const
    {
        QJsonObject record;
        for (const QString& line : lines)
            if (line.startsWith("!KXEO\t"))
                record = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
        return record;
    }

    QString source;
    QStringList lines;
};

// Another user who may write the release folder's parent swaps the folder for
// a link to the source's folder right after the check, or right before the
// move: the move refuses, the source and the earlier release stay as they
// were, and nothing goes to the Trash. With a sub-folder and with the
// document's folder itself as the release folder.
TEST_F(HeldReleaseFolderRunTest, AReleaseFolderSwappedForALinkAfterItsCheckIsNeverWrittenThrough)
{
    const QString share = sandbox().path("share");
    const QString sourceFolder = QFileInfo(source).path();
    struct Case {
        const char* name;
        QString folder;
        QString subFolder;
        QString release;
        const char* step;
    };
    const QList<Case> cases = {
        {"a sub-folder, after the check", share, "Release", share + "/Release", "checked"},
        {"a sub-folder, before the move", share, "Release", share + "/Release", "before-move"},
        {"the chosen folder, after the check", share + "/Out", {}, share + "/Out", "checked"},
        {"the chosen folder, before the move", share + "/Out", {}, share + "/Out", "before-move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(share).removeRecursively();
        makeShared(share);
        writeFile(c.release + "/Sample.app/old.txt", "the earlier release");
        const QStringList sourceBefore = wrapkit::contentTree(sourceFolder, false);
        const QString movedAway = c.release + "-moved";
        int swaps = 0;
        kx::system::setHeldPlaceHook([&](const char* step) {
            if (QByteArray(step) != c.step)
                return;
            ++swaps;
            ASSERT_TRUE(QDir().rename(c.release, movedAway));
            ASSERT_TRUE(QFile::link(sourceFolder, c.release));
        });
        deploy(c.folder, c.subFolder);
        EXPECT_EQ(swaps, 1);
        const QJsonObject record = lastRecord();
        EXPECT_EQ(record.value("message").toString(), "Failed to move the application to the final destination") << lines.join('\n').toStdString();
        EXPECT_TRUE(record.value("resolution").toString().contains("was moved or replaced since it was checked"))
            << record.value("resolution").toString().toStdString();
        EXPECT_EQ(wrapkit::contentTree(sourceFolder, false), sourceBefore) << "the source is as it was";
        EXPECT_EQ(readFile(movedAway + "/Sample.app/old.txt"), "the earlier release");
        EXPECT_EQ(trashed(), QStringList{});
        EXPECT_TRUE(QFileInfo(record.value("filePath").toString() + "/Contents/Info.plist").isFile()) << "the copy is kept";
        kx::system::setHeldPlaceHook({});
    }
}

// The document's folder itself as the release folder, held twice (as the
// destination and as the release): swapped for a link to the source's folder
// between the two, the run refuses it before anything is copied, and the
// source stays as it was.
TEST_F(HeldReleaseFolderRunTest, AChosenFolderSwappedBetweenItsTwoHoldsIsRefused)
{
    const QString share = sandbox().path("share");
    makeShared(share);
    const QString chosen = share + "/Out";
    writeFile(chosen + "/Sample.app/old.txt", "the earlier release");
    const QString sourceFolder = QFileInfo(source).path();
    const QStringList sourceBefore = wrapkit::contentTree(sourceFolder, false);
    int swaps = 0;
    kx::system::setHeldPlaceHook([&](const char* step) {
        if (QByteArray(step) != "destination-opened")
            return;
        ++swaps;
        // Another folder, not a link: a link there is refused on its own.
        ASSERT_TRUE(QDir().rename(chosen, chosen + "-moved"));
        writeFile(chosen + "/theirs.txt", "someone else's");
    });
    ASSERT_TRUE(freshRunOn(source));
    App& app = App::instance();
    app.document->setFile(kx::FileItem(sandbox().path("Sample.kx4")));
    app.action = "deploy";
    app.sessionCopyArguments = "--norsrc --noacl --noqtn --noextattr";
    app.document->destination->value("options", kx::ns::Number::withInteger(1).get());
    app.document->destination->value("path", kx::ns::String::make(chosen).get());
    EXPECT_FALSE(app.copyApplication());
    EXPECT_EQ(swaps, 1);
    const QJsonObject record = lastRecord();
    EXPECT_EQ(record.value("message").toString(), "The release folder \"" + chosen + "\" was moved or replaced since it was checked.")
        << lines.join('\n').toStdString();
    EXPECT_FALSE(app.heldRelease) << "nothing is held as the release folder";
    EXPECT_EQ(wrapkit::contentTree(sourceFolder, false), sourceBefore) << "the source is as it was";
    EXPECT_EQ(readFile(chosen + "-moved/Sample.app/old.txt"), "the earlier release");
    EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"theirs.txt"})
        << "nothing goes into the folder put in its place";
    EXPECT_EQ(trashed(), QStringList{});
}

// Another user who may write the release folder's parent puts a folder of
// their own at its name between the earlier one's going to the Trash and its
// making again: the run refuses that folder, writes nothing into it, and
// keeps the new release where the user is shown it. As root the folder is
// given to user 65534; as anyone else it is this user's, which only the
// run's own making of the folder tells apart.
TEST_F(HeldReleaseFolderRunTest, AReleaseFolderSomeoneElseMadeAfterTheEarlierOneWentIsRefused)
{
    const QString share = sandbox().path("share");
    makeShared(share);
    const QString release = share + "/Release";
    writeFile(release + "/Sample.app/old.txt", "the earlier release");
    int made = 0;
    kx::system::setHeldPlaceHook([&](const char* step) {
        if (QByteArray(step) != "release-trashed")
            return;
        ++made;
        ASSERT_TRUE(QDir().mkdir(release));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(release).constData(), 65534, 65534), 0);
        }
    });
    deploy(share, "Release");
    EXPECT_EQ(made, 1);
    QStringList messages;
    for (const QString& line : lines)
        if (line.startsWith("!KXEO\t"))
            messages << QJsonDocument::fromJson(line.mid(6).toUtf8()).object().value("message").toString();
    EXPECT_EQ(messages.value(0), "Failed to move the old destination sub-folder to the Trash \"" + release + "\"")
        << lines.join('\n').toStdString();
    const QJsonObject record = lastRecord();
    EXPECT_EQ(record.value("message").toString(), "Failed to move the application to the final destination")
        << lines.join('\n').toStdString();
    EXPECT_EQ(record.value("resolution").toString(),
              "\"" + release + "\" was put in place by someone else after the earlier one went.");
    EXPECT_EQ(QDir(release).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{})
        << "nothing goes into the other user's folder";
    const QString kept = record.value("filePath").toString();
    EXPECT_TRUE(QFileInfo(kept + "/Contents/Info.plist").isFile()) << "the new release is kept: " << kept.toStdString();
    EXPECT_FALSE(kept.startsWith(release)) << kept.toStdString();
    EXPECT_EQ(trashed(), QStringList{"Release"});
    EXPECT_EQ(readFile(sandbox().home() + "/.Trash/Release/Sample.app/old.txt"), "the earlier release");
}

// A re-wrap: what the new release replaces goes to the Trash, whole, from a
// release sub-folder (the folder as one item) and from the document's folder
// itself (the application it replaces); nothing of it is unlinked.
TEST_F(HeldReleaseFolderRunTest, ARewrapTrashesTheReleaseItReplaces)
{
    struct Case {
        const char* name;
        QString subFolder;
        QString trashedItem;   // what the Trash then holds
        QString oldMarker;     // the earlier release's file inside it
        bool chosenThroughALink = false;
    };
    const QList<Case> cases = {
        {"in a sub-folder", "Release", "Release", "Release/Sample.app/old.txt"},
        {"in the document's folder", {}, "Sample.app", "Sample.app/old.txt"},
        {"in the document's folder, named through a link", {}, "Sample.app", "Sample.app/old.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString real = sandbox().path("Out");
        QFile::remove(sandbox().path("Link"));
        QDir(real).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(real));
        // The document's own choice may lead through a link.
        if (c.chosenThroughALink) {
            ASSERT_TRUE(QFile::link(real, sandbox().path("Link")));
        }
        const QString out = c.chosenThroughALink ? sandbox().path("Link") : real;
        QDir(sandbox().home() + "/.Trash").removeRecursively();
        const QString release = c.subFolder.isEmpty() ? out : out + "/" + c.subFolder;
        writeFile(release + "/Sample.app/old.txt", "the earlier release");
        deploy(out, c.subFolder);
        EXPECT_TRUE(lastRecord().isEmpty()) << lines.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(release + "/Sample.app/Contents/Info.plist").isFile());
        EXPECT_FALSE(QFileInfo::exists(release + "/Sample.app/old.txt"));
        EXPECT_EQ(trashed(), QStringList{c.trashedItem});
        EXPECT_EQ(readFile(sandbox().home() + "/.Trash/" + c.oldMarker), "the earlier release");
        EXPECT_EQ(QFileInfo(App::instance().appToProcess->file().nativePath()).canonicalFilePath(),
                  QFileInfo(release + "/Sample.app").canonicalFilePath());
    }
}

// Run by the test below in a process of its own: deploys KXTEST_SOURCE into
// KXTEST_RELEASE, and is killed at the step KXTEST_KILL_STEP of the move.
TEST(HeldReleaseFolderChild, DISABLED_DeploysUntilKilledAtAStep)
{
    Foundation::init();
    AppKit::consoleInit();
    const QByteArray step = qgetenv("KXTEST_KILL_STEP");
    kx::system::setHeldPlaceHook([step](const char* at) {
        if (step == at)
            ::raise(SIGKILL);
    });
    deployInProcess(qEnvironmentVariable("KXTEST_SOURCE"), qEnvironmentVariable("KXTEST_DOCUMENT"),
                    qEnvironmentVariable("KXTEST_RELEASE"), {});
    std::cout << "not killed" << std::endl;
}

// A re-wrap killed inside its move into place, on a file system that
// exchanges two names in one step and on one that cannot (the old release
// goes aside first): the next start finishes the move from the run's
// journal. With the old release aside and the new one not yet in, the old
// one is put back; with the new one in, the old one goes from the dead
// staging folder to the Trash. Each time the start says so, and nothing of
// either release is removed. Where the start cannot settle the move (the
// release folder gone or another in its place, something else at the
// release's name, a Trash it may not use, a release folder it may not write),
// both releases stay in the dead run's folder, which no start removes, and
// the start says why; an item that only bears a release's name in that
// folder is not taken for the release. As root and as an ordinary user.
TEST_F(HeldReleaseFolderTest, AStartFinishesAMoveIntoPlaceThatAKillCutShort)
{
    const QString source = sandbox().path("In/Sample.app");
    makeSampleApp(source);
    const QString release = sandbox().path("Out");
    const QString target = release + "/Sample.app";
    const QString movedAway = release + " moved";
    const QString victim = sandbox().path("victim");
    const QString stagingForm = "(A Document Being Saved)-*";
    enum class After { Nothing, NameTaken, FolderMovedAway, FolderReplaced, TrashALink, FolderReadOnly, EarlierReplaced };
    struct Case {
        const char* name;
        bool exchange;
        const char* step;   // empty: the run is not killed
        bool oldBack;       // the old release is put back; else the new one stays in and the old is trashed
        const char* trashedName;
        After after = After::Nothing; // what changes between the kill and the start
        QString keptBecause = {};     // both releases stay, and the start's line ends so
    };
    const QList<Case> cases = {
        {"without exchange, the old release aside", false, "moved-aside", true, nullptr},
        {"without exchange, the new release in", false, "moved-in", false, "Sample.app"},
        {"with exchange, the new release in", true, "moved-in", false, "Sample.app"},
        {"without exchange, the old release aside, its name taken", false, "moved-aside", true, nullptr, After::NameTaken,
         "was moving \"%2\" into place, and something else stands there now: the earlier and the new release stay in \"%1\"."},
        {"without exchange, the old release aside, the release folder moved away", false, "moved-aside", true, nullptr,
         After::FolderMovedAway,
         "was moving \"%2\" into place: the earlier and the new release stay in \"%1\", as the release folder cannot be "
         "reached: \"" + release + "\": No such file or directory."},
        {"without exchange, the old release aside, another release folder in its place", false, "moved-aside", true, nullptr,
         After::FolderReplaced,
         "was moving \"%2\" into place: the earlier and the new release stay in \"%1\", as the release folder cannot be "
         "reached: \"" + release + "\" is no longer the folder the run held."},
        {"with exchange, the new release in, the Trash a link", true, "moved-in", false, nullptr, After::TrashALink,
         "left the release that \"%2\" replaced in \"%1\": it stays there, as it could not go to the Trash: "},
        {"without exchange, the old release aside, the release folder read-only", false, "moved-aside", true, nullptr,
         After::FolderReadOnly,
         "left \"%2\" without its release: the earlier and the new release stay in \"%1\", as neither could be put in "
         "place: Permission denied."},
        {"without exchange, the old release aside, another item at its name in the run's folder", false, "moved-aside", false,
         nullptr, After::EarlierReplaced},
        {"a run that was not killed", true, "", false, "Sample.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.after == After::FolderReadOnly && ::geteuid() == 0)
            continue; // root writes in a read-only folder; the run as nobody takes this row
        QFile::remove(sandbox().home() + "/.Trash");
        QDir(release).removeRecursively();
        QDir(movedAway).removeRecursively();
        QDir(victim).removeRecursively();
        QDir(sandbox().home() + "/.Trash").removeRecursively();
        for (const QString& left : QDir(QDir::tempPath()).entryList({stagingForm}, QDir::Dirs))
            QDir(QDir::tempPath() + "/" + left).removeRecursively();
        writeFile(target + "/old.txt", "the earlier release");
        writeFile(victim + "/thesis.txt", "my thesis");
        RunOptions options;
        options.environment = {"KXTEST_SOURCE=" + source, "KXTEST_DOCUMENT=" + sandbox().path("Sample.kx4"),
                               "KXTEST_RELEASE=" + release, QString("KXTEST_KILL_STEP=") + c.step};
        if (!c.exchange)
            options.environment += {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_NO_EXCHANGE=1"};
        const ProgramResult killed = runProgram(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldReleaseFolderChild.DISABLED_DeploysUntilKilledAtAStep"},
            options);
        if (!*c.step) {
            ASSERT_TRUE(killed.ok()) << killed;
            const ProgramResult start = runHelper({});
            EXPECT_FALSE(start.errText().contains("A run killed part-way")) << "a settled move is left alone: " << start;
            EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile()) << start;
            EXPECT_EQ(trashed(), QStringList{c.trashedName});
            continue;
        }
        ASSERT_TRUE(killed.crashed) << killed;
        // What the kill left: no release at all, or the old one beside the new.
        if (c.oldBack) {
            EXPECT_FALSE(QFileInfo::exists(target)) << "nothing in place after the kill";
        } else if (c.after != After::EarlierReplaced) {
            EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile());
        }
        const QStringList dead = QDir(QDir::tempPath()).entryList({stagingForm}, QDir::Dirs);
        ASSERT_EQ(dead.size(), 1) << "the killed run's folder";
        const QString kept = QDir::tempPath() + "/" + dead.first();
        switch (c.after) {
        case After::Nothing:
            break;
        case After::NameTaken:
            writeFile(target, "someone else's");
            break;
        case After::FolderMovedAway:
            ASSERT_TRUE(QDir().rename(release, movedAway));
            break;
        case After::FolderReplaced:
            ASSERT_TRUE(QDir().rename(release, movedAway));
            ASSERT_TRUE(QDir().mkpath(release));
            break;
        case After::TrashALink:
            QDir(sandbox().home() + "/.Trash").removeRecursively();
            ASSERT_TRUE(QFile::link(victim, sandbox().home() + "/.Trash"));
            break;
        case After::FolderReadOnly:
            ASSERT_EQ(::chmod(QFile::encodeName(release).constData(), 0555), 0);
            break;
        case After::EarlierReplaced:
            // Only its name is the earlier release's: the new one goes in.
            ASSERT_TRUE(QDir().rename(kept + "/Sample.app(backup)", kept + "/Sample.app(moved)"));
            writeFile(kept + "/Sample.app(backup)/old.txt", "not the earlier release");
            break;
        }

        const ProgramResult start = runHelper({});
        ::chmod(QFile::encodeName(release).constData(), 0755);
        EXPECT_EQ(start.exitCode, 255) << start;
        if (!c.keptBecause.isEmpty()) {
            if (c.after == After::NameTaken) {
                EXPECT_EQ(readFile(target), "someone else's");
            }
            EXPECT_EQ(QDir(QDir::tempPath()).entryList({stagingForm}, QDir::Dirs), dead)
                << "the dead run's folder holding both releases stays";
            const QString earlier = kept + (c.exchange ? "/Sample.app" : "/Sample.app(backup)");
            const QString replacement = c.oldBack ? kept + "/Sample.app" : target;
            EXPECT_EQ(readFile(earlier + "/old.txt"), "the earlier release");
            EXPECT_TRUE(QFileInfo(replacement + "/Contents/Info.plist").isFile());
            EXPECT_TRUE(start.errText().contains("A run killed part-way " + c.keptBecause.arg(kept, target))) << start;
            EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"thesis.txt"});
            const ProgramResult again = runHelper({});
            EXPECT_TRUE(QFileInfo(earlier + "/old.txt").isFile()) << "no later start removes it: " << again;
            EXPECT_TRUE(QFileInfo(replacement + "/Contents/Info.plist").isFile()) << again;
            continue;
        }
        if (c.after == After::EarlierReplaced) {
            EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile()) << start;
            EXPECT_FALSE(QFileInfo::exists(target + "/old.txt")) << "what only bears its name is not put back";
            EXPECT_TRUE(start.errText().contains("A run killed part-way left \"" + target
                                                 + "\" without its release: the new release was put in from \""))
                << start;
        } else if (c.oldBack) {
            EXPECT_EQ(readFile(target + "/old.txt"), "the earlier release") << start;
            EXPECT_FALSE(QFileInfo::exists(target + "/Contents")) << "the new copy is not mixed in";
            EXPECT_EQ(trashed(), QStringList{});
            EXPECT_TRUE(start.errText().contains("A run killed part-way left \"" + target
                                                 + "\" without its release: the earlier release was put back from \""))
                << start;
        } else {
            EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile()) << start;
            EXPECT_FALSE(QFileInfo::exists(target + "/old.txt"));
            EXPECT_EQ(trashed(), QStringList{c.trashedName}) << start;
            EXPECT_EQ(readFile(sandbox().home() + "/.Trash/" + c.trashedName + "/old.txt"), "the earlier release");
            EXPECT_TRUE(start.errText().contains("A run killed part-way left the release that \"" + target
                                                 + "\" replaced in \""))
                << start;
            EXPECT_TRUE(start.errText().contains("\": it went to the Trash, at \"" + sandbox().home() + "/.Trash/"
                                                 + c.trashedName + "\"."))
                << start;
        }
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({stagingForm}, QDir::Dirs), QStringList{})
            << "the dead run's staging folder goes once nothing of a release is in it";
        const ProgramResult again = runHelper({});
        EXPECT_FALSE(again.errText().contains("A run killed part-way")) << "settled once: " << again;
    }
    QFile::remove(sandbox().home() + "/.Trash");
    if (::geteuid() == 0)
        kxtest::ranAgainAsNobody();
}

// A run that can keep no staging record (its private caches are refused:
// open to others' writes) on a file system that cannot exchange: the earlier
// release is kept beside the new one's place, in sight, before the new one
// goes in, so a kill between the two renames leaves it there rather than in
// the run's hidden staging folder; a whole move sends it to the Trash under
// its own name. As root and as an ordinary user.
TEST_F(HeldReleaseFolderTest, WithoutARecordTheEarlierReleaseStaysInSightUntilTheNewOneIsIn)
{
    const QString source = sandbox().path("In/Sample.app");
    makeSampleApp(source);
    const QString release = sandbox().path("Out");
    const QString target = release + "/Sample.app";
    const QString kept = release + "/Sample (replaced).app";
    const QString caches = sandbox().home() + "/Library/Caches";
    ASSERT_TRUE(QDir().mkpath(caches));
    ASSERT_TRUE(QFile::setPermissions(caches, QFileDevice::Permissions(0x7777)));
    struct Case {
        const char* name;
        const char* step;   // empty: the run is not killed
    };
    for (const Case c : {Case{"killed before the new release is in", "moved-aside"}, Case{"a whole move", ""}}) {
        SCOPED_TRACE(c.name);
        QDir(release).removeRecursively();
        QDir(sandbox().home() + "/.Trash").removeRecursively();
        writeFile(target + "/old.txt", "the earlier release");
        RunOptions options;
        options.environment = {"KXTEST_SOURCE=" + source, "KXTEST_DOCUMENT=" + sandbox().path("Sample.kx4"),
                               "KXTEST_RELEASE=" + release, QString("KXTEST_KILL_STEP=") + c.step,
                               "LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_NO_EXCHANGE=1"};
        const ProgramResult run = runProgram(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldReleaseFolderChild.DISABLED_DeploysUntilKilledAtAStep"},
            options);
        if (*c.step) {
            ASSERT_TRUE(run.crashed) << run;
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_EQ(readFile(kept + "/old.txt"), "the earlier release") << "beside, in sight";
            // The next run says where the earlier release is before it puts
            // its own in; the kept one stays.
            options.environment.replaceInStrings(QRegularExpression("^KXTEST_KILL_STEP=.*"), "KXTEST_KILL_STEP=");
            const ProgramResult next = runProgram(
                QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldReleaseFolderChild.DISABLED_DeploysUntilKilledAtAStep"},
                options);
            ASSERT_TRUE(next.ok()) << next;
            EXPECT_TRUE((next.outText() + next.errText()).contains("the earlier one is kept beside it, at \"")) << next;
            EXPECT_TRUE((next.outText() + next.errText()).contains("Sample (replaced).app\" (a run was stopped while it moved its successor in).")) << next;
            EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile()) << next;
            EXPECT_EQ(readFile(kept + "/old.txt"), "the earlier release");
            continue;
        }
        ASSERT_TRUE(run.ok()) << run;
        EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile()) << run;
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_EQ(trashed(), QStringList{"Sample.app"}) << run;
        EXPECT_EQ(readFile(sandbox().home() + "/.Trash/Sample.app/old.txt"), "the earlier release");
    }
    QFile::setPermissions(caches, QFileDevice::Permissions(0x7700));
    if (::geteuid() == 0)
        kxtest::ranAgainAsNobody();
}

} // namespace
} // namespace kxtest
