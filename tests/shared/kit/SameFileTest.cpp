// Whether two items are one file on disk: links and other spellings are the
// same file, a hard link too; another file is another file whatever its
// name's letter case; missing items compare by their paths.
#include "shared/kit/SameFile.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class SameFile : public kxtest::SandboxTest {
protected:
    QString make(const QString& name)
    {
        const QString path = sandbox().path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        return path;
    }
};

TEST_F(SameFile, TellsOneFileFromAnotherByTheDisk)
{
    const QString file = make(QStringLiteral("a/Info.plist"));
    const QString upper = make(QStringLiteral("a/INFO.plist"));
    make(QStringLiteral("b/x"));
    const QString link = sandbox().path(QStringLiteral("link.plist"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString hard = sandbox().path(QStringLiteral("hard.plist"));
    ASSERT_EQ(::link(file.toUtf8().constData(), hard.toUtf8().constData()), 0);
    const QString missing = sandbox().path(QStringLiteral("a/Missing.plist"));

    const struct {
        const char* name;
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {"itself", file, file, true},
        {"through a link", file, link, true},
        {"through another spelling", file, sandbox().path(QStringLiteral("b/../a/Info.plist")), true},
        {"a hard link", file, hard, true},
        {"another file named in other letter case", file, upper, false},
        {"a missing item and itself", missing, missing, true},
        // File items hold clean paths, so ".." goes before the comparison.
        {"a missing item and another spelling of it", missing, sandbox().path(QStringLiteral("b/../a/Missing.plist")), true},
        {"a missing item and its name in other letter case", missing, sandbox().path(QStringLiteral("a/missing.plist")), false},
        {"a missing item and an existing one", missing, file, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tarnkit::sameFile(kx::FileItem(c.a), kx::FileItem(c.b)), c.same) << c.name;
    EXPECT_FALSE(Tarnkit::sameFile(kx::FileItem(), kx::FileItem()));
}

} // namespace
