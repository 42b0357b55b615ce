#include "platform/core/WriteFully.h"

#include "tests/support/FileSizeLimit.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The descriptor whose writes take nothing, as a write that makes no
// progress does; -1 for none. Every other write goes through.
int g_stalled = -1;
} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    return fd == g_stalled && size > 0 ? 0 : next(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite"));
    return fd == g_stalled && size > 0 ? 0 : next(fd, data, size, offset);
}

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

// A write that takes nothing and says nothing would be tried for ever: it is
// the volume's running out of room, said as such, for either form.
TEST_F(WriteFullyTest, AWriteThatTakesNothingIsNoSpaceLeft)
{
    ASSERT_TRUE(m_dir.isValid());
    const int fd = open("stalled", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    g_stalled = fd;
    const int inOrder = writeFully(fd, "abc");
    const int atOffset = writeFullyAt(fd, "abc", 0);
    const int nothing = writeFully(fd, QByteArrayView());
    g_stalled = -1;
    ::close(fd);
    EXPECT_EQ(inOrder, ENOSPC);
    EXPECT_EQ(atOffset, ENOSPC);
    EXPECT_EQ(nothing, 0);
    EXPECT_EQ(contents(), QByteArray());
}

} // namespace
} // namespace kx
