#include "platform/system/OwnFile.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

class OwnFiles : public kxtest::SandboxTest {
protected:
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Only this user's own regular file of one name is opened; everything else
// at the name is refused with why, and a pipe or a link is never waited on
// or followed.
TEST_F(OwnFiles, OnlyThisUsersOwnFileOfOneNameIsOpened)
{
    using Why = NotOwnFile::Why;
    const QString folder = sandbox().path("records");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = sandbox().path("victim");
    write(victim, "not a record");
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        bool refused;
        Why why;
        QString text;
        bool needsRoot;
    } rows[] = {
        {"a file of its own", [&](const QString& p) { write(p, "record"); }, false, {}, {}, false},
        {"nothing there", [](const QString&) {}, true, Why::NotOpened, QStringLiteral("No such file or directory"), false},
        {"a link to a file", [&](const QString& p) { ::symlink(native(victim).constData(), native(p).constData()); }, true,
         Why::NotOpened, QStringLiteral("Too many levels of symbolic links"), false},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, true, Why::NotAFile, QStringLiteral("not a file"), false},
        {"a named pipe", [](const QString& p) { ::mkfifo(native(p).constData(), 0600); }, true, Why::NotAFile,
         QStringLiteral("not a file"), false},
        {"a second name of a file", [&](const QString& p) { ::link(native(victim).constData(), native(p).constData()); },
         true, Why::OtherNames, QStringLiteral("it has other names"), false},
        {"another user's file",
         [&](const QString& p) {
             write(p, "record");
             ::chown(native(p).constData(), 65534, 65534);
         },
         true, Why::AnotherUsers, QStringLiteral("not this user's own"), true},
    };
    int at = 0;
    for (const auto& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue; // only root can give a file to another user
        const QString name = QStringLiteral("record-%1").arg(at++);
        row.make(folder + u'/' + name);
        const int held = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const auto file = openOwnFile(held, native(name));
        ::close(held);
        ASSERT_EQ(!file, row.refused) << row.what;
        if (file) {
            EXPECT_EQ(file->readWhole(6).value_or("<unread>"), "record") << row.what;
            EXPECT_FALSE(file->readWhole(1)) << row.what << ": nothing is left to read";
            continue;
        }
        EXPECT_EQ(file.error().why, row.why) << row.what;
        EXPECT_EQ(file.error().text, row.text) << row.what;
        if (row.why == Why::OtherNames) {
            EXPECT_EQ(file.error().status.st_nlink, 2u) << row.what;
        }
    }
}

// It opens only what is there, and opens it as it is: a flag that would
// make a file or empty one before the checks ran is refused unopened, so a
// second name of another file keeps its bytes and a missing name stays
// missing.
TEST_F(OwnFiles, AFlagThatWouldMakeOrEmptyAFileIsRefused)
{
    const QString folder = sandbox().path("records");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = sandbox().path("victim");
    write(victim, "not a record");
    ASSERT_EQ(::link(native(victim).constData(), native(folder + "/second").constData()), 0);
    const int held = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    for (const int access : {O_WRONLY | O_TRUNC, O_RDWR | O_CREAT, O_WRONLY | O_CREAT | O_TRUNC}) {
        SCOPED_TRACE(access);
        for (const char* name : {"second", "missing"}) {
            const auto file = openOwnFile(held, name, access);
            ASSERT_FALSE(file) << name;
            EXPECT_EQ(file.error().why, NotOwnFile::Why::NotOpened) << name;
        }
    }
    ::close(held);
    QFile read(victim);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "not a record");
    EXPECT_FALSE(QFile::exists(folder + "/missing"));
}

} // namespace
} // namespace kx::system
