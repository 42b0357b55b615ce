/*
 * Checks both ways out of the log: lines for the system log, which LogCapture collects, and lines
 * written to a chosen file. log_setFile has to succeed before log_writeDirectlyToLogFile can be
 * used, and the choice lasts for the whole process until it is replaced or cleared. The file tests
 * read the result back with fileLines.
 */
#include "shared/kit/Log.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

namespace Tarnkit {
namespace {

// A file that cannot be opened reads as no lines. The newline at the end would add an empty last
// entry, as "a\nb\n" splits into three parts, so that entry is dropped.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class CapturedLog : public kxtest::SandboxTest {
protected:
    void TearDown() override
    {
        // The hook and the chosen file are both process-wide and are cleared before the sandbox
        // goes. Choosing an empty item is how capture is turned off; it also yields a reason,
        // which is of no interest here.
        kx::FileItem::setFaultHook({});
        QString ignored;
        log_setFile(kx::FileItem(), ignored);
        kxtest::SandboxTest::TearDown();
    }
};

TEST(SystemLogLine, FormatCharactersAreWrittenLiterally)
{
    kxtest::LogCapture capture;
    log("Tarnkit.test %d %s %@ 100%");
    EXPECT_EQ(capture.lines, QStringList{"Tarnkit.test %d %s %@ 100%"});
}

TEST_F(CapturedLog, StampsEachLineAndAppends)
{
    const QString path = sandbox().path("record.log");
    // A successful choice must leave the reason as it was.
    QString reason = "kept";
    ASSERT_TRUE(log_setFile(kx::FileItem(path), reason));
    EXPECT_EQ(reason, "kept");
    EXPECT_TRUE(log_shouldCaptureToFile());
    log_writeDirectlyToLogFile("a");
    // "%1" is a place marker for QString::arg, so it would be changed if the line were used as a
    // pattern.
    log_writeDirectlyToLogFile("b %1");
    const QStringList lines = fileLines(path);
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ");
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("  a"));
    EXPECT_TRUE(lines[1].endsWith("  b %1"));

    // A deleted file is made again by the next line.
    QFile::remove(path);
    log_writeDirectlyToLogFile("c");
    ASSERT_EQ(fileLines(path).size(), 1);
    EXPECT_TRUE(fileLines(path)[0].endsWith("  c"));
}

TEST_F(CapturedLog, LinesGoBeneathTheChosenFolderNeverThroughALinkPutThereLater)
{
    const QString folder = sandbox().path("logs");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(victim));
    QString reason;
    // The file is chosen while the folder is still a real one; the swap comes afterwards.
    ASSERT_TRUE(log_setFile(kx::FileItem(folder + "/session.log"), reason));

    // The chosen folder swapped for a link after the choice.
    ASSERT_TRUE(QDir().rename(folder, sandbox().path("logs moved")));
    ASSERT_TRUE(QFile::link(victim, folder));
    log_writeDirectlyToLogFile("held");
    // The line follows the renamed folder, so the log holds on to the folder itself and does not
    // look up its path again.
    ASSERT_EQ(fileLines(sandbox().path("logs moved/session.log")).size(), 1);
    EXPECT_TRUE(fileLines(sandbox().path("logs moved/session.log"))[0].endsWith("  held"));
    // Hidden entries are listed too, so no file of any name can have been made behind the link.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A link put at the name: what it leads to stays as it was.
    const QString target = victim + "/kept.txt";
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("kept\n");
    out.close();
    ASSERT_TRUE(QFile::remove(sandbox().path("logs moved/session.log")));
    // The link goes into the renamed folder because that is where the log still writes.
    ASSERT_TRUE(QFile::link(target, sandbox().path("logs moved/session.log")));
    log_writeDirectlyToLogFile("not through the link");
    EXPECT_EQ(fileLines(target), QStringList{"kept"});
}

TEST_F(CapturedLog, RefusesNoFileAndUnwritableFiles)
{
    QString reason;
    // A valid file is chosen first, so the next call shows that a refusal also drops the earlier
    // choice.
    ASSERT_TRUE(log_setFile(kx::FileItem(sandbox().path("x.log")), reason));
    EXPECT_FALSE(log_setFile(kx::FileItem(), reason));
    EXPECT_EQ(reason, "log file is nil");
    EXPECT_FALSE(log_shouldCaptureToFile());

    EXPECT_FALSE(log_setFile(kx::FileItem(sandbox().path("missing/folder/x.log")), reason));
    EXPECT_EQ(reason, "Unable to write to log data to \"x.log\".");
    // A failed choice leaves no file set, and a direct write then throws instead of losing the
    // line silently.
    EXPECT_TRUE(logmCaptureToFile.isNull());
    EXPECT_THROW(log_writeDirectlyToLogFile("lost"), kx::NilObjectException);
}

TEST_F(CapturedLog, AFailedWriteIsLoggedAndCaptureStaysOn)
{
    const QString path = sandbox().path("record.log");
    QString reason;
    ASSERT_TRUE(log_setFile(kx::FileItem(path), reason));
    // Root ignores permission bits, so the refusal is injected.
    kx::FileItem::setFaultHook([](const QString& operation, const QString&) { return operation == "write" ? EACCES : 0; });
    kxtest::LogCapture capture;
    log_writeDirectlyToLogFile("the lost line");
    ASSERT_EQ(capture.lines.size(), 1);
    // The failure report contains the lost message, so its text still reaches the system log.
    EXPECT_EQ(capture.lines[0],
              QString("Tarnkit.log_writeDirectlyToLogFile %1 unable to write message to the file \"the lost line\".").arg(EACCES));
    EXPECT_TRUE(log_shouldCaptureToFile());
    kx::FileItem::setFaultHook({});
    log_writeDirectlyToLogFile("next");
    // Only "next" is in the file: the failed line is not kept for another try.
    EXPECT_EQ(fileLines(path).size(), 1);
}

} // namespace
} // namespace Tarnkit
