#include "platform/core/WriteFully.h"

#include "tests/support/FileSizeLimit.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kx {
namespace {

class WriteFullyTest : public ::testing::Test {
protected:
    int open(const QString& name, int flags)
    {
        m_path = m_dir.filePath(name);
        return ::open(QFile::encodeName(m_path).constData(), flags | O_CLOEXEC, 0644);
    }
    QByteArray contents() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(WriteFullyTest, EveryByteLandsWhereItIsAimed)
{
    ASSERT_TRUE(m_dir.isValid());
    const QByteArray big(3 << 20, 'x');
    const int fd = open("written", O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeFully(fd, "0123456789"), 0);
    // At an offset: the bytes there are overwritten and the descriptor's
    // position stays where the plain write left it.
    EXPECT_EQ(writeFullyAt(fd, "abc", 4), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
    EXPECT_EQ(writeFully(fd, big), 0);
    EXPECT_EQ(writeFully(fd, QByteArrayView()), 0);
    ::close(fd);
    EXPECT_EQ(contents(), "0123abc789" + big);
}

// Writes cut short at a size limit, as on a full volume: the bytes up to it
// are there and the reason is the write's that followed, for either form.
TEST_F(WriteFullyTest, AWriteCutShortGivesTheSystemsReason)
{
    ASSERT_TRUE(m_dir.isValid());
    for (const bool atOffset : {false, true}) {
        SCOPED_TRACE(atOffset ? "at an offset" : "in order");
        const int fd = open(atOffset ? "limited-at" : "limited", O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_GE(fd, 0);
        const QByteArray bytes(100000, 'y');
        int error = 0;
        {
            const kxtest::FileSizeLimit limit(65536);
            error = atOffset ? writeFullyAt(fd, bytes, 0) : writeFully(fd, bytes);
        }
        ::close(fd);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(contents(), bytes.left(65536));
    }
    const int readOnly = open("limited", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(writeFully(readOnly, "z"), EBADF);
    EXPECT_EQ(writeFullyAt(readOnly, "z", 0), EBADF);
    ::close(readOnly);
}

} // namespace
} // namespace kx
