#include "tests/platform/tools/ToolTest.h"

#include <sys/stat.h>

namespace {

class Chmod : public kxtest::ToolTest {
protected:
    kxtest::ProgramResult chmod(const QStringList& arguments) { return tool("/bin/chmod", arguments); }

    static QString acl(const QString& path)
    {
        return kxtest::runProgram("getfacl", {"--absolute-names", "--omit-header", "--skip-base", path}).outText();
    }

    static int mode(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
};

TEST_F(Chmod, RecursiveNRemovesEveryAcl)
{
    const QString file = writeFile("App.app/Contents/MacOS/App", "x");
    const QString folder = sandbox().path("App.app/Contents");
    ASSERT_TRUE(kxtest::runProgram("setfacl", {"-m", "u:nobody:r", file}).ok());
    ASSERT_TRUE(kxtest::runProgram("setfacl", {"-d", "-m", "u:nobody:rx", folder}).ok());
    ASSERT_TRUE(acl(file).contains("user:nobody:r--"));

    // A link inside the tree is passed over: what it names outside keeps its ACL.
    const QString outside = writeFile("Outside/kept", "o");
    ASSERT_TRUE(kxtest::runProgram("setfacl", {"-m", "u:nobody:r", outside}).ok());
    ASSERT_TRUE(QFile::link(sandbox().path("Outside"), sandbox().path("App.app/Contents/Shared")));
    ASSERT_TRUE(QFile::link(outside, sandbox().path("App.app/Contents/kept")));

    const auto result = chmod({"-RN", sandbox().path("App.app")});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_FALSE(acl(file).contains("nobody"));
    EXPECT_FALSE(acl(folder).contains("nobody"));
    EXPECT_TRUE(acl(outside).contains("user:nobody:r--")) << "followed a link out of the bundle";
}

TEST_F(Chmod, OctalModesChangeEveryItemOfABatch)
{
    const QString a = writeFile("a b", "x");
    const QString c = writeFile("c", "x");
    ASSERT_TRUE(QFile::setPermissions(a, QFile::ReadOwner));
    const auto batch = chmod({"755", a, c});
    ASSERT_TRUE(batch.ok()) << batch;
    EXPECT_EQ(mode(a), 0755);
    EXPECT_EQ(mode(c), 0755);

    // One missing item fails the batch but the others are still changed, as the permission reset relies on.
    const auto partly = chmod({"644", a, sandbox().path("gone"), c});
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_EQ(partly.errText(), "chmod: " + sandbox().path("gone") + ": No such file or directory\n");
    EXPECT_EQ(mode(a), 0644);
    EXPECT_EQ(mode(c), 0644);

    // A batch of hundreds, dealt with several at once: the messages come in
    // the order of the items, and every item that is there gets its mode.
    QStringList many;
    QString expected;
    for (int i = 0; i < 300; ++i) {
        if (i % 37 == 5) {
            many << sandbox().path(QStringLiteral("gone-%1").arg(i));
            expected += "chmod: " + many.last() + ": No such file or directory\n";
        } else {
            many << writeFile(QStringLiteral("many/f%1").arg(i), "x");
        }
    }
    const auto batch300 = chmod(QStringList{"700"} + many);
    EXPECT_EQ(batch300.exitCode, 1);
    EXPECT_EQ(batch300.errText(), expected);
    for (int i = 0; i < 300; ++i) {
        if (i % 37 != 5) {
            EXPECT_EQ(mode(many[i]), 0700) << i;
        }
    }
}

// Items of one folder are looked at from the folder held open: each must
// still meet what its whole path meets, links on the way and at the end
// followed, and fail in the same words, wherever it stands in a long batch.
TEST_F(Chmod, OctalModesReachEachItemAsItsWholePathWould)
{
    const QString real = sandbox().path("real");
    writeFile("real/file", "x");
    writeFile("real/sub/inner", "x");
    writeFile("real/plain", "x");
    ASSERT_TRUE(QFile::link(real, sandbox().path("via")));
    ASSERT_TRUE(QFile::link("plain", sandbox().path("real/to-plain")));
    ASSERT_TRUE(QFile::link("nowhere", sandbox().path("real/dangling")));
    const struct {
        const char* path;     // beneath the sandbox
        const char* changed;  // the item whose mode must be 0751, or none
        const char* failure;  // the words of the failure, or none
    } cases[] = {
        {"via/file", "real/file", nullptr},
        {"real/to-plain", "real/plain", nullptr},
        {"via/sub/../sub/inner", "real/sub/inner", nullptr},
        {"real/sub/.", "real/sub", nullptr},
        {"real/sub/", "real/sub", nullptr},
        {"real/dangling", nullptr, ": No such file or directory"},
        {"real/missing/x", nullptr, ": No such file or directory"},
        {"real/file/x", nullptr, "Unable to change file mode on "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A run of plain items of the same folder before and after the case.
        QStringList batch;
        QString expected;
        for (int i = 0; i < 150; ++i) {
            if (i == 70) {
                batch << sandbox().path(QString::fromUtf8(c.path));
                if (c.failure)
                    expected = QString::fromUtf8(c.failure).startsWith(':')
                        ? "chmod: " + batch.last() + QString::fromUtf8(c.failure) + "\n"
                        : "chmod: " + QString::fromUtf8(c.failure) + batch.last() + ": Not a directory\n";
            } else {
                batch << writeFile(QStringLiteral("real/run%1").arg(i), "x");
            }
        }
        if (c.changed) {
            ASSERT_TRUE(::chmod(QFile::encodeName(sandbox().path(QString::fromUtf8(c.changed))).constData(), 0700) == 0);
        }
        const auto result = chmod(QStringList{"751"} + batch);
        EXPECT_EQ(result.errText(), expected);
        EXPECT_EQ(result.exitCode, c.failure ? 1 : 0);
        if (c.changed) {
            EXPECT_EQ(mode(sandbox().path(QString::fromUtf8(c.changed))), 0751);
        }
        EXPECT_EQ(mode(batch.first()), 0751);
        EXPECT_EQ(mode(batch.last()), 0751);
        // Links keep their own mode: only what they name changes.
        EXPECT_EQ(mode(sandbox().path("via")), 0777);
    }
}

TEST_F(Chmod, RefusesBadRequests)
{
    const QString file = writeFile("f", "x");
    const auto badMode = chmod({"9z", file});
    EXPECT_EQ(badMode.exitCode, 1);
    EXPECT_EQ(badMode.errText(), "chmod: Invalid file mode: 9z\n");
    for (const QStringList& arguments : {QStringList{"-Q", file}, QStringList{"644"}, QStringList{"-N"}}) {
        const auto result = chmod(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.errText().contains("usage:")) << result;
    }
    const auto missing = chmod({"-RN", sandbox().path("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "chmod: " + sandbox().path("gone") + ": No such file or directory\n");
}

} // namespace
