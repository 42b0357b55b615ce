// The helper link in the emulated /Users/Shared: made, refreshed, kept only
// for another safe copy of the helper, and the message when it cannot be made.
#include "tests/app/shell/AppFixture.h"

#include "app/progress/jobs/workplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

using HelperLinkTest = AppShellTest;

// Gives an empty string when the path is no symbolic link, so comparing the result with an
// expected target also fails when the link is missing. A dangling link still gives its target,
// because the target's existence is not asked for.
QString readlink(const QString& path)
{
    return QFile::symLinkTarget(path).isEmpty() ? QString() : QFileInfo(path).symLinkTarget();
}

// Another copy of the program with its helper.
QString otherCopy(const QString& scratch, int folderMode = 0755, int fileMode = 0755)
{
    // The scratch argument picks the place, so calls with the same one rewrite the same file. Each
    // call sets both modes afresh: the case with folder mode 0777 is followed by one that puts the
    // folder back to 0755 and loosens the file instead.
    const QString helper = scratch + "/Other/Kestrix.app/Contents/Helpers/kxhelper";
    // The mode is set on the Helpers folder alone, after the file is in it; chmod is not cut down
    // by the umask, so 0777 really gives write permission to others.
    writeFile(helper, "#!/bin/sh\n", fileMode);
    ::chmod(QFile::encodeName(QFileInfo(helper).absolutePath()).constData(), mode_t(folderMode));
    return helper;
}

TEST_F(HelperLinkTest, LinkIsMadeOrKeptByWhatItLeadsTo)
{
    struct Case {
        const char* name;
        std::function<QString()> arrange;   // what the link leads to first; empty: no link
        bool kept;
    };
    // Only one case expects the link to stay. The two loosened copies differ from it by a single
    // mode each, so a failure names the permission that was overlooked.
    const QList<Case> cases = {
        {"no link", [] { return QString(); }, false},
        {"dangling", [this] { return m_sandbox.path("gone/kxhelper"); }, false},
        {"this copy, unlocked", [this] { return helperPath(); }, false},
        {"another safe copy", [this] { return otherCopy(m_sandbox.scratch()); }, true},
        {"another copy, folder writable by others",
         [this] { return otherCopy(m_sandbox.scratch(), 0777); }, false},
        {"another copy, file writable by the group",
         [this] { return otherCopy(m_sandbox.scratch(), 0755, 0775); }, false},
        {"a program that is not a helper",
         [this] {
             const QString planted = m_sandbox.path("planted/tool");
             writeFile(planted, "#!/bin/sh\n", 0755);
             return planted;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself, not its target. The log is emptied too, so that the count of
        // "created" lines below belongs to this case alone.
        QFile::remove(linkPath());
        log.clear();
        const QString before = c.arrange();
        if (!before.isEmpty()) {
            // symlink() does not ask whether the target exists, which is what makes the dangling
            // case possible.
            ASSERT_EQ(::symlink(QFile::encodeName(before).constData(), QFile::encodeName(linkPath()).constData()), 0);
        }
        // The link is looked at while the program opens, so each case needs a new app object. The
        // old one goes first, then the menu bar state that outlives it, and only then is the next
        // one made.
        app.reset();
        MainMenuBar::resetForTesting();
        makeApp();
        open();
        EXPECT_EQ(app->helperAlias.nativePath(), linkPath());
        EXPECT_EQ(readlink(linkPath()), c.kept ? before : helperPath());
        // The link's target cannot tell a remade link from a kept one in the case "this copy,
        // unlocked", where both are helperPath(). The log line settles it: exactly one when made,
        // none when kept.
        const QStringList made = logLines("App.Open created symbolic link at");
        if (c.kept) {
            EXPECT_TRUE(made.isEmpty());
        } else {
            ASSERT_EQ(made.size(), 1);
            // The message names the canonical path, while the link holds helperPath() as it
            // stands. Passing both values to one arg() call keeps a "%1" inside a path from being
            // replaced.
            EXPECT_EQ(made.first(), QString("App.Open created symbolic link at \"%1\"; which points to \"%2\".")
                                        .arg(linkPath(), QFileInfo(helperPath()).canonicalFilePath()));
        }
        EXPECT_TRUE(interaction().dialogs().isEmpty());
    }
}

TEST_F(HelperLinkTest, ForeignOwnedLinkOrTargetIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root (CI runs as root)";
    const QString other = otherCopy(m_sandbox.scratch());
    // chown follows links and is given the target here, so the helper is foreign while the link
    // still belongs to root.
    ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 4242, 4242), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(linkPath()).constData()), 0);
    makeApp();
    open();
    EXPECT_EQ(readlink(linkPath()), helperPath());

    // symlink() fails when the name is taken, so the first half's link has to go.
    QFile::remove(linkPath());
    const QString safe = otherCopy(m_sandbox.scratch() + "/b");
    ASSERT_EQ(::symlink(QFile::encodeName(safe).constData(), QFile::encodeName(linkPath()).constData()), 0);
    // Now the other way round: lchown changes the link itself and leaves the target with root. The
    // target is a fresh copy under "/b", so the link's owner is the only reason left to replace
    // it.
    ASSERT_EQ(::lchown(QFile::encodeName(linkPath()).constData(), 4242, 4242), 0);
    app.reset();
    MainMenuBar::resetForTesting();
    makeApp();
    open();
    EXPECT_EQ(readlink(linkPath()), helperPath());
}

TEST_F(HelperLinkTest, LinkPlantedOnAFolderIsReplacedAndTheFolderKept)
{
    const QString folder = m_sandbox.path("Documents");
    writeFile(folder + "/thesis.txt", "years of work\n");
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(linkPath()).constData()), 0);
    makeApp();
    open();
    EXPECT_EQ(readlink(linkPath()), helperPath());
    EXPECT_TRUE(QFileInfo::exists(folder + "/thesis.txt")) << "only the link is deleted, never what it leads to";
}

TEST_F(HelperLinkTest, UnwritableSharedFolderGivesTheMessage)
{
    // A missing folder cannot be written, not even by root.
    QDir(m_sandbox.root() + "/Users/Shared").removeRecursively();
    interaction().pressCaption("Darn It");
    makeApp();
    open();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to create a link to Kestrix helper");
    const QString explanation = interaction().dialogs().first().explanation;
    // What is meant, in words, with the place named on a line of its own
    // (a path is outside text); no bare status word.
    const QStringList lines = explanation.split('\n');
    // Stops the test here when lines are missing, since the indexing below would run past the end
    // of the list.
    ASSERT_GE(lines.size(), 4) << explanation.toStdString();
    EXPECT_EQ(lines[0], "Build scripts run the helper through this link, which could not be made:");
    EXPECT_EQ(lines[1], "\"" + linkPath() + "\"");
    EXPECT_EQ(lines[2], "Kestrix may not write in the folder that holds it:");
    EXPECT_TRUE(lines[3].startsWith("\"" + QFileInfo(linkPath()).absolutePath() + "\"")) << explanation.toStdString();
    EXPECT_TRUE(lines[3].endsWith(".")) << explanation.toStdString();
    EXPECT_FALSE(explanation.contains("Unwritable")) << explanation.toStdString();
    // The message does not cut start-up short: the last step is still reached.
    EXPECT_EQ(app->startupSteps().last(), "mailingList");
}

// A shared folder reached through a link in a folder anyone may write: what
// the link leads to is neither taken out nor made, and the box says why.
TEST_F(HelperLinkTest, ASharedFolderReachedThroughAPlantedLinkIsNotWritten)
{
    const QString victim = m_sandbox.path("victim");
    writeFile(victim + "/kxhelper", "the victim's own\n");
    const QString users = m_sandbox.root() + "/Users";
    ASSERT_TRUE(QDir(users + "/Shared").removeRecursively());
    ASSERT_TRUE(QFile::link(victim, users + "/Shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(users).constData(), 0777), 0);
    interaction().pressCaption("Darn It");
    makeApp();
    open();
    // Put back before the checks below, since a failing ASSERT leaves the test at once.
    ASSERT_EQ(::chmod(QFile::encodeName(users).constData(), 0755), 0);
    QFile kept(victim + "/kxhelper");
    // With Shared leading to the victim's folder, a link made at linkPath() would turn up under
    // this very name.
    EXPECT_TRUE(kept.symLinkTarget().isEmpty()) << "not replaced by a link";
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the victim's own\n");
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to create a link to Kestrix helper");
    // The box names the Shared path as the program uses it, not the folder it leads to.
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains("\"" + users + "/Shared\"")) << interaction().dialogs().first().explanation.toStdString();
}

TEST_F(HelperLinkTest, BundleWithoutHelperLeavesTheLinkAlone)
{
    QFile::remove(helperPath());
    makeApp();
    open();
    EXPECT_TRUE(app->helperAlias.isNull());
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    EXPECT_FALSE(QFileInfo::exists(linkPath()) || QFileInfo(linkPath()).isSymLink());
    // The jobs still get the path inside the bundle, though no file is there.
    EXPECT_EQ(app->jobs()->helper().nativePath(), helperPath());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

} // namespace
} // namespace kxtest
