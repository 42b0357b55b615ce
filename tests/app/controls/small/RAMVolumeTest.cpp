// RAM volumes: the argument lists given to the disk tools (recorded by
// scripts in their place), the refusals, and whole runs against the hdiutil
// and diskutil stand-ins on a tmpfs of the test's own.
#include "app/controls/small/TWRAMVolume.h"

#include "platform/core/SystemLog.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/vfs.h>
#include <linux/magic.h>

namespace {

// A tool that writes "<tool> [arg] [arg] …" to $KX_TOOL_LOG and answers as told.
QByteArray recordingTool(const QByteArray& tool, const QByteArray& answer, int status = 0)
{
    // Each run appends one line to the log, with every argument in brackets of its own, so an
    // argument holding spaces stays whole and an empty one still shows, as "[]". The answer stands
    // between single quotes in the script, so it must not contain one. printf takes it through
    // '%s', which leaves percent signs and backslashes as they are.
    return "#!/bin/sh\n"
           "{ printf '" + tool + "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> \"$KX_TOOL_LOG\"\n"
           "printf '%s' '" + answer + "'\n"
           "exit " + QByteArray::number(status) + "\n";
}

class RAMVolume : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // RAM disks live on a tmpfs: each case runs on one of its own
        // (kxtest::ranAgainOnAVolumeOfItsOwn, its first line), the disks in
        // a folder of the case's own there.
        if (!kxtest::ownVolume().isEmpty()) {
            m_memory.emplace(kxtest::ownVolume() + QStringLiteral("/kx-ramvolume-XXXXXX"));
            // A fatal failure in SetUp keeps the test body from running, so no case starts without
            // its folder.
            ASSERT_TRUE(m_memory->isValid());
            sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory->path()));
        }
        sandbox().setEnv("KX_TOOL_LOG", QFile::encodeName(sandbox().path("tools.log")));
        kx::SystemLog::setSink([this](const QString& line) { m_logged << line; });
    }
    void TearDown() override
    {
        // The sink's lambda holds this fixture's pointer, so it has to go before the fixture does;
        // a later log line would otherwise write into a destroyed m_logged.
        kx::SystemLog::setSink({});
        SandboxTest::TearDown();
    }

    // The default answer carries the padding of blanks and tabs that create() has to trim off to
    // get /dev/disk7. The scripts ignore their arguments, so a nonzero eraseStatus makes every
    // diskutil command fail, not just eraseVolume.
    void recordTools(const QByteArray& attachAnswer = "/dev/disk7          \t               \t\n", int eraseStatus = 0)
    {
        sandbox().replaceTool("/usr/bin/hdiutil", recordingTool("hdiutil", attachAnswer));
        sandbox().replaceTool("/usr/sbin/diskutil",
                              recordingTool("diskutil", eraseStatus ? "Could not find disk: /dev/disk7\n" : "", eraseStatus));
    }
    // Answers one entry per tool run, oldest first. The log is created by the first run, so a file
    // that cannot be opened reads as no runs.
    QStringList toolRuns()
    {
        QFile file(sandbox().path("tools.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The disks left on this test's tmpfs.
    QStringList disksLeft() const
    {
        // Two levels are walked: the folders directly under the runtime folder, then the disk
        // folders inside them, whose bare names are returned. m_memory must hold a value, so call
        // this only after a case's first-line check.
        QStringList left;
        for (const QString& registry : QDir(m_memory->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            left << QDir(m_memory->path() + '/' + registry).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return left;
    }

    // Empty when the process has no volume of its own. Otherwise the folder lives as long as the
    // fixture and is deleted with it, after TearDown.
    std::optional<QTemporaryDir> m_memory;
    // Everything written to the system log during the case; an empty list after a volume is
    // destroyed means that no destructor step complained.
    QStringList m_logged;
};

TEST_F(RAMVolume, PassesItsArgumentsAsListsUnchanged)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    recordTools();
    const struct {
        QString name;
        qint64 size;
        bool hidden;
        QString attach;
    } cases[] = {
        {"Scratch", 1, false, "hdiutil [attach] [-nomount] [-noverify] [-noautofsck] [-noautoopen] [ram://2048]"},
        {"Hidden", 64, true, "hdiutil [attach] [-nomount] [-nobrowse] [-noverify] [-noautofsck] [-noautoopen] [ram://131072]"},
        {" it's \"$HOME\" `id` ", 2, false, "hdiutil [attach] [-nomount] [-noverify] [-noautofsck] [-noautoopen] [ram://4096]"},
    };
    for (const auto& c : cases) {
        // The scripts append, so the log is cleared before creation and again before destruction;
        // each exact comparison then sees the lines of its own half.
        QFile::remove(sandbox().path("tools.log"));
        QString error = "stale";
        auto volume = TWRAMVolume::create(c.name, c.size, c.hidden, error);
        ASSERT_TRUE(volume) << error.toStdString();
        // Success leaves the caller's error text untouched, so callers must judge by the returned
        // volume and not by the string.
        EXPECT_EQ(error, "stale");
        EXPECT_EQ(volume->name(), c.name);
        EXPECT_EQ(volume->base().nativePath(), sandbox().root() + "/Volumes/" + c.name);
        // The device is the trimmed standard output of the attach step.
        EXPECT_EQ(toolRuns(), (QStringList{c.attach, "diskutil [eraseVolume] [JHFS+] [" + c.name + "] [/dev/disk7]"}));

        QFile::remove(sandbox().path("tools.log"));
        // Destruction asks diskutil for the device by volume name instead of reusing the one from
        // the attach, and goes on to detach even when that answer names none.
        volume.reset();
        EXPECT_EQ(toolRuns(), (QStringList{"diskutil [info] [" + c.name + "]", "diskutil [unmount] [" + c.name + "]",
                                           // The recording tool printed no "Node" line: no device.
                                           "hdiutil [detach] []"}));
    }
}

TEST_F(RAMVolume, RefusesABlankNameAndSizeZeroBeforeAnyTool)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    recordTools();
    const struct {
        QString name;
        qint64 size;
        QString error;
    } cases[] = {
        {"", 1, "Name cannot be blank"},
        {" \t ", 1, "Name cannot be blank"},
        {"Data", 0, "Size cannot be zero"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(TWRAMVolume::create(c.name, c.size, false, error));
        EXPECT_EQ(error, c.error);
    }
    // Both tools record here, so an empty list shows that the checks come before the first process
    // is started.
    EXPECT_EQ(toolRuns(), QStringList());
}

TEST_F(RAMVolume, AFailedStepAnswersItsStatusAndOutput)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    sandbox().replaceTool("/usr/bin/hdiutil", recordingTool("hdiutil", "hdiutil: attach failed - Cannot allocate memory\n", 1));
    QString error;
    EXPECT_FALSE(TWRAMVolume::create("Data", 1, false, error));
    // The text is a fixed prefix, the exit status, a blank, and then the tool's output with its
    // final newline kept.
    EXPECT_EQ(error, "unable to create the RAM Disk error: 1 hdiutil: attach failed - Cannot allocate memory\n");
    EXPECT_EQ(toolRuns().size(), 1);   // no format after a failed attach

    // A failed format detaches the disk it was given.
    QFile::remove(sandbox().path("tools.log"));
    // Now the attach succeeds and the format exits with 1, so there is a disk to give back.
    recordTools("/dev/disk7\n", 1);
    EXPECT_FALSE(TWRAMVolume::create("Data", 1, false, error));
    EXPECT_EQ(error, "unable to create the RAM Disk error: 1 Could not find disk: /dev/disk7\n");
    // No volume object exists yet at this point, so the device comes straight from the attach
    // answer.
    EXPECT_EQ(toolRuns().last(), "hdiutil [detach] [/dev/disk7]");
}

TEST_F(RAMVolume, MakesAMountedVolumeOnATmpfsAndRemovesIt)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    QString error;
    auto volume = TWRAMVolume::create("RAM Disk", 1, true, error);
    ASSERT_TRUE(volume) << error.toStdString();
    const QString base = volume->base().nativePath();
    EXPECT_EQ(base, sandbox().root() + "/Volumes/RAM Disk");

    // -L follows a link and -f asks about the file system, so the answer is for the storage behind
    // the path even where the path itself is a link.
    const auto kind = kxtest::runProgram("/usr/bin/stat", {"-L", "-f", "-c", "%T", base});
    ASSERT_TRUE(kind.ok()) << kind.errText().toStdString();
    EXPECT_EQ(kind.outText().trimmed(), "tmpfs");
    QFile file(base + "/kept.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(disksLeft(), QStringList{"disk2"});

    volume.reset();
    EXPECT_EQ(m_logged, QStringList());
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice a
    // link left behind after its disk has gone.
    EXPECT_FALSE(QFileInfo(base).exists() || QFileInfo(base).isSymLink());
    EXPECT_EQ(disksLeft(), QStringList());
}

TEST_F(RAMVolume, AFailedFormatLeavesNoDisk)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // The stand-in's diskutil takes only names that can name a mount point.
    QString error;
    // The attach has already succeeded when the name is refused, so the empty list below shows
    // that create() detached the disk again.
    EXPECT_FALSE(TWRAMVolume::create("a/b", 1, false, error));
    EXPECT_EQ(error, "unable to create the RAM Disk error: 1 The volume name \"a/b\" is not a single path component\n");
    EXPECT_EQ(disksLeft(), QStringList());
    EXPECT_EQ(m_logged, QStringList());
}

TEST_F(RAMVolume, ASecondVolumeOfTheSameNameIsRefusedAndTheFirstKept)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    QString error;
    auto first = TWRAMVolume::create("Shared", 1, false, error);
    ASSERT_TRUE(first) << error.toStdString();
    QFile file(first->base().nativePath() + "/data");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_FALSE(TWRAMVolume::create("Shared", 1, false, error));
    // No exit status stands before this reason, unlike the message for a failed tool step, and the
    // path is given without the sandbox root.
    EXPECT_EQ(error, "unable to create the RAM Disk error: /Volumes/Shared is already in use");
    EXPECT_TRUE(QFileInfo::exists(first->base().nativePath() + "/data"));
    EXPECT_EQ(disksLeft(), QStringList{"disk2"});
}

TEST_F(RAMVolume, TheDestructorLogsEachFailedStepAndGoesOn)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    QString error;
    auto volume = TWRAMVolume::create("Gone", 1, false, error);
    ASSERT_TRUE(volume) << error.toStdString();
    // Detached behind its back: every step of the destructor fails.
    const auto detached = kxtest::runProgram(sandbox().toolbox() + "/usr/bin/hdiutil", {"detach", "/dev/disk2"});
    ASSERT_TRUE(detached.ok()) << detached.errText().toStdString();

    volume.reset();
    // The lines come in step order: look up the device, unmount, detach. A failed lookup does not
    // cut the other two short.
    EXPECT_EQ(m_logged, (QStringList{
                            "TWRAMVolume.destructor failed to get driveID: Could not find disk: Gone\n",
                            "TWRAMVolume.destructor failed to unmount: Could not find disk: Gone\n",
                            "TWRAMVolume.destructor failed to detach: hdiutil: detach failed - No such file or directory\n",
                        }));
}

// A runtime folder on a disk is passed over for the caches, and the tool's
// word on which it used does not stand in for the device it names.
TEST_F(RAMVolume, AnAttachOffATmpfsKeepsItsDiskInTheCaches)
{
    // This case does not ask for a volume of its own, so m_memory may be empty and disksLeft()
    // must not be used here.
    struct statfs scratch {};
    ASSERT_EQ(::statfs(QFile::encodeName(sandbox().scratch()).constData(), &scratch), 0);
    if (scratch.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "the scratch folder is on a tmpfs, so it cannot stand for another file system";
    // Replaces any runtime folder that SetUp put in place, so that the attach meets one which is
    // not on a tmpfs.
    sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(sandbox().scratch()));
    QString error;
    auto volume = TWRAMVolume::create("Data", 1, false, error);
    ASSERT_TRUE(volume) << error.toStdString();
    const QString base = volume->base().nativePath();
    EXPECT_TRUE(QFileInfo(base).isDir());
    volume.reset();
    EXPECT_EQ(m_logged, QStringList());
    EXPECT_FALSE(QFileInfo(base).exists() || QFileInfo(base).isSymLink());
}

} // namespace
