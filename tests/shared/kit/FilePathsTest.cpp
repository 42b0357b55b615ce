#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/AliasFile.h"
#include "platform/system/PlatformHooks.h"

#include "tests/support/Sandbox.h"
#include "tests/support/FixtureLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

// Names a shell or a careless quoting would trip over.
const QStringList kHostilePathNames = {
    QStringLiteral("-rf \"quoted\" $(echo x) `y`.txt"),
    QStringLiteral("back\\slash ;|& Ünïcödé \u2023.app"),
    QStringLiteral("new\nline's *?[x].plist"),
};

void writePathsFile(const QString& path, const QByteArray& bytes = "data")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(FileNames, SplitAtTheLastDotForTextsAndItems)
{
    struct Row { const char* name; const char* extension; const char* base; };
    const Row rows[] = {
        {"archive.tar.gz", "gz", "archive.tar"},
        {"Info.plist", "plist", "Info"},
        {"README", "", "README"},
        {".hidden", "hidden", ""},
        {"file.", "", "file"},
        {"My App.app", "app", "My App"},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(nameExtension(name), QString::fromUtf8(row.extension)) << row.name;
        EXPECT_EQ(nameWithoutExtension(name), QString::fromUtf8(row.base)) << row.name;
        // The item forms look at the name only, never at dots in the folders.
        const kx::FileItem item(QStringLiteral("/tmp/a.folder/") + name);
        EXPECT_EQ(nameExtension(item), QString::fromUtf8(row.extension)) << row.name;
        EXPECT_EQ(nameWithoutExtension(item), QString::fromUtf8(row.base)) << row.name;
    }
    EXPECT_THROW(nameExtension(kx::FileItem()), kx::NilObjectException);
    EXPECT_THROW(NSURL(kx::FileItem()), kx::NilObjectException);
}

class FilePaths : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        // Alias files count as aliases for file items once the reader is in.
        kx::system::installPlatformHooks();
        home = QDir(sandbox().home()).absolutePath();
    }
    QString home;
};

TEST_F(FilePaths, ShortpathReplacesOnlyALeadingHomeFolder)
{
    const QString upper = home.toUpper();
    EXPECT_EQ(shortpath(home + "/Desktop/X.app"), "~/Desktop/X.app");
    EXPECT_EQ(shortpath(upper + "/Desktop/X.app"), "~/Desktop/X.app");
    EXPECT_EQ(shortpath(home), "~");
    EXPECT_EQ(shortpath(home + "/a" + home + "/b"), "~/a" + home + "/b");
    // A sibling whose name starts like the home folder, and the home folder's
    // path appearing deeper inside another path, are not the home folder.
    EXPECT_EQ(shortpath(home + "a/x"), home + "a/x");
    EXPECT_EQ(shortpath("/Volumes/X" + home + "/y"), "/Volumes/X" + home + "/y");
    EXPECT_EQ(shortpath("/Applications/X.app"), "/Applications/X.app");
    EXPECT_EQ(shortpath(""), "");
}

// The home folder is read once and kept, but a new emulated machine within
// the same process makes it read again; the old one is then just a path.
TEST_F(FilePaths, ShortpathFollowsTheMachineItRunsOn)
{
    EXPECT_EQ(shortpath(home + "/x"), "~/x");
    {
        kxtest::Sandbox next;
        const QString nextHome = QDir(next.home()).absolutePath();
        EXPECT_EQ(shortpath(nextHome + "/x"), "~/x");
        EXPECT_EQ(shortpath(home + "/x"), home + "/x");
    }
    EXPECT_EQ(shortpath(home + "/x"), "~/x");
}

TEST_F(FilePaths, PrettyPathMakesBreadcrumbs)
{
    const QString sep = QStringLiteral(" \u2023 ");
    const std::pair<QString, QString> rows[] = {
        {home + "/Desktop/X.app", "~" + sep + "Desktop" + sep + "X.app"},
        {"/Volumes/Backup/Apps/X.app", "Backup" + sep + "Apps" + sep + "X.app"},
        {"/volumes/Backup/X.app", "Backup" + sep + "X.app"},
        {"/Applications/X.app", "Applications" + sep + "X.app"},
        {"Macintosh HD:Users:ann:", "Macintosh HD" + sep + "Users" + sep + "ann"},
        {"/", ""},
        {"/Volumes/Backup/", "Backup" + sep},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(prettyPath(path), expected) << path.toStdString();
}

TEST_F(FilePaths, PathRemoveAncestorsIsTextual)
{
    EXPECT_EQ(pathRemoveAncestors("/a/b", "/a"), "/b");
    EXPECT_EQ(pathRemoveAncestors("/a/b", "/A/"), "b");
    EXPECT_EQ(pathRemoveAncestors("/a/b", ""), "/a/b");
    EXPECT_EQ(pathRemoveAncestors("/a/b", "/a/b/c"), "/a/b");
    EXPECT_EQ(pathRemoveAncestors("/x/b", "/a"), "/x/b");
}

TEST_F(FilePaths, NSURLKeepsHostileNamesAndTheFolderFlag)
{
    for (const QString& name : kHostilePathNames) {
        const QString path = sandbox().path(name);
        ASSERT_TRUE(QDir().mkpath(path));
        const auto url = NSURL(kx::FileItem(path));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), path);
        EXPECT_TRUE(url->absoluteString().endsWith('/'));
    }
}

TEST_F(FilePaths, AliasesFollowTheirTargetAfterARename)
{
    for (const QString& name : kHostilePathNames) {
        const QString target = sandbox().path(name);
        writePathsFile(target);
        const kx::FileItem alias(sandbox().path("alias of " + name));
        QString error = "kept";
        ASSERT_TRUE(kxtest::createAlias(alias, kx::FileItem(target), 0, error));
        EXPECT_EQ(error, "kept");
        EXPECT_TRUE(kx::system::AliasFile::isAlias(alias.nativePath()));
        EXPECT_EQ(resolvedAliasPath(alias), target);

        const QString renamed = sandbox().path("renamed " + name);
        ASSERT_TRUE(QFile::rename(target, renamed));
        EXPECT_EQ(resolvedAliasPath(alias), renamed);
        EXPECT_EQ(resolvedAlias(alias).nativePath().toStdString(), renamed.toStdString());

        ASSERT_TRUE(QFile::remove(renamed));
        EXPECT_EQ(resolvedAliasPath(alias), "");
    }
}

TEST_F(FilePaths, AliasToAMissingTargetFails)
{
    QString error;
    const kx::FileItem alias(sandbox().path("alias"));
    EXPECT_FALSE(kxtest::createAlias(alias, kx::FileItem(sandbox().path("gone \"x\"")), 1024, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(alias.exists());
    EXPECT_THROW(kxtest::createAlias(alias, kx::FileItem(), 0, error), kx::NilObjectException) << "no target";
}

TEST_F(FilePaths, ResolvedAliasPathOfLinksAndPlainItems)
{
    const QString target = sandbox().path(kHostilePathNames[0]);
    writePathsFile(target);
    EXPECT_EQ(resolvedAliasPath(kx::FileItem(target)), target);
    EXPECT_EQ(resolvedAlias(kx::FileItem(target)).nativePath(), target);
    EXPECT_EQ(resolvedAliasPath(kx::FileItem(sandbox().path("missing"))), "");

    // A chain of links resolves to the end of the chain.
    QString error;
    ASSERT_TRUE(QDir().mkpath(sandbox().path("d")));
    const kx::FileItem inner(sandbox().path("d/inner link"));
    ASSERT_TRUE(kxtest::createSymbolicLink(inner, "../" + kHostilePathNames[0], error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(inner.nativePath()).symLinkTarget(), target);
    EXPECT_EQ(QFile::symLinkTarget(inner.nativePath()), target);
    const kx::FileItem outer(sandbox().path(kHostilePathNames[2]));
    ASSERT_TRUE(kxtest::createSymbolicLink(outer, inner.nativePath(), error));
    EXPECT_EQ(resolvedAliasPath(outer), target);
}

TEST_F(FilePaths, SymbolicLinksKeepTheDestinationTextAsGiven)
{
    QString error = "kept";
    const kx::FileItem link(sandbox().path(kHostilePathNames[1]));
    ASSERT_TRUE(kxtest::createSymbolicLink(link, "relative/../" + kHostilePathNames[0], error));
    EXPECT_EQ(error, "kept");
    char buffer[1024] = {};
    const auto length = ::readlink(QFile::encodeName(link.nativePath()).constData(), buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(QFile::decodeName(QByteArray(buffer, length)), "relative/../" + kHostilePathNames[0]);

    EXPECT_FALSE(kxtest::createSymbolicLink(link, "elsewhere", error));
    EXPECT_TRUE(error.contains(kHostilePathNames[1])) << error.toStdString();
}

TEST_F(FilePaths, HardLinksShareTheFile)
{
    const QString existing = sandbox().path(kHostilePathNames[0]);
    writePathsFile(existing, "shared bytes");
    const kx::FileItem link(sandbox().path(kHostilePathNames[1]));
    QString error;
    ASSERT_TRUE(kxtest::createHardLink(link, kx::FileItem(existing), error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link.nativePath()).size(), 12);
    EXPECT_FALSE(QFileInfo(link.nativePath()).isSymLink());

    EXPECT_FALSE(kxtest::createHardLink(kx::FileItem(sandbox().path("x")), kx::FileItem(sandbox().path("none")), error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace Tarnkit
