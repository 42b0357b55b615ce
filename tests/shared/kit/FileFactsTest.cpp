/*
 * Checks a recursive size count, the executable test and a short status text against files made in
 * a sandbox. Sizes are exact, so a walk that followed a link or missed a hidden file would give
 * another total. Log lines are captured, because a failed count returns zero like an empty file
 * and the log is what tells them apart.
 */
#include "shared/kit/FileFacts.h"

#include "shared/kit/AppKit.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/PlatformHooks.h"

#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

const QString kHostileFactsName = QStringLiteral("-x \"size\" $(y) `z`;\n\u00E9t\u00E9\\f.txt");

class FileFacts : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        kx::system::installPlatformHooks();
    }

    QString write(const QString& relative, qsizetype bytes)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        return path;
    }
};

TEST_F(FileFacts, AFileSizeComesFromItsSizeValueWithoutLogging)
{
    kxtest::LogCapture log;
    EXPECT_EQ(totalFileSize(kx::FileItem(write(kHostileFactsName, 1234)), false), 1234u);
    EXPECT_EQ(totalFileSize(kx::FileItem(write("empty", 0)), false), 0u);
    EXPECT_EQ(totalFileSize(kx::FileItem(write("empty", 0)), true), 0u);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST_F(FileFacts, AFolderIsWalkedOnlyWhenAskedAndLinksAreNotFollowed)
{
    const QString folder = sandbox().path("Pack.app");
    write("Pack.app/Contents/" + kHostileFactsName, 100);
    write("Pack.app/.hidden", 20);
    const QString outside = write("outside/big", 5000);
    ASSERT_TRUE(QFile::link(outside, folder + "/link to file"));
    ASSERT_TRUE(QFile::link(sandbox().path("outside"), folder + "/link to folder"));
    // A link counts for its own size, which is the byte length of the path stored in it, not the
    // 5000 bytes of the file it leads to.
    const quint64 links = quint64(outside.toUtf8().size() + sandbox().path("outside").toUtf8().size());

    // Without the walk a folder gives 0, whatever it holds.
    EXPECT_EQ(totalFileSize(kx::FileItem(folder), false), 0u);
    // 120 is the 100 bytes in Contents plus the 20 of the hidden file.
    EXPECT_EQ(totalFileSize(kx::FileItem(folder), true), 120u + links);
}

TEST_F(FileFacts, AMissingItemIsLoggedAndGivesZero)
{
    kxtest::LogCapture log;
    EXPECT_EQ(totalFileSize(kx::FileItem(sandbox().path("gone \"it\".txt")), true), 0u);
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.first().contains(
        QStringLiteral("Tarnkit.totalFileSize error getting file size \"gone \"it\".txt\" error: \"")))
        << log.lines.first().toStdString();
    EXPECT_THROW(totalFileSize(kx::FileItem(), false), kx::NilObjectException);
}

TEST_F(FileFacts, StatusLettersThenTheType)
{
    const QString file = write(kHostileFactsName, 3);
    EXPECT_EQ(statusMessage(kx::FileItem(file)), "ERW public.plain-text");
    // One more permission bit adds the X and leaves the type as it was.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeUser));
    EXPECT_TRUE(isExecutable(kx::FileItem(file)));
    EXPECT_EQ(statusMessage(kx::FileItem(file)), "ERWX public.plain-text");
    EXPECT_EQ(statusMessage(kx::FileItem(sandbox().scratch())), "FERWX public.folder");
    // Nothing exists at this path, so no letters come out; the separating space and the type found
    // from the extension remain.
    EXPECT_EQ(statusMessage(kx::FileItem(sandbox().path("Tool.pkg"))), " com.apple.installer-package-archive");
    EXPECT_FALSE(isExecutable(kx::FileItem(sandbox().path("Tool.pkg"))));
}

} // namespace
} // namespace Tarnkit
