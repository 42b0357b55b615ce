/*
 * Runs the sandbox's xattr tool as a process and checks what it leaves on disk through getfattr,
 * which sees the raw Linux attribute names. Some attributes are set through kx::xattr::set
 * instead, so the tool also has to read what the library wrote. Exit codes are part of the
 * contract: 1 for a request that fails on the file, 64 for a malformed command line.
 */
#include "platform/core/ExtendedAttributes.h"

#include "tests/platform/tools/ToolTest.h"

namespace {

class Xattr : public kxtest::ToolTest {
protected:
    kxtest::ProgramResult xattr(const QStringList& arguments) { return tool("/usr/bin/xattr", arguments); }

    // The pattern "-" matches attributes of every namespace, so an empty text means that not even
    // a pointer into the attribute store is listed.
    static QString getfattr(const QString& file)
    {
        return kxtest::runProgram("getfattr", {"--absolute-names", "-d", "-m", "-", file}).outText();
    }
};

TEST_F(Xattr, WritesPrintsAndDeletesUnderMacNames)
{
    const QString file = writeFile("Read Me.txt", "x");
    ASSERT_TRUE(xattr({"-w", "com.apple.quarantine", "0081;5f3c;Safari;", file}).ok());
    EXPECT_TRUE(getfattr(file).contains("user.com.apple.quarantine=\"0081;5f3c;Safari;\""));
    EXPECT_EQ(xattr({"-p", "com.apple.quarantine", file}).outText(), "0081;5f3c;Safari;\n");

    // Set through the library because a command-line argument cannot carry NUL bytes. The 20 bytes
    // are not text, so they print as hex, 16 to a row, which leaves 00 00 40 01 on the second.
    ASSERT_TRUE(kx::xattr::set(file, "com.apple.FinderInfo", QByteArray(18, '\0') + "\x40\x01"));
    EXPECT_EQ(xattr({"-p", "com.apple.FinderInfo", file}).outText(),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n00 00 40 01\n");

    const auto removed = xattr({"-d", "com.apple.quarantine", file});
    ASSERT_TRUE(removed.ok()) << removed;
    EXPECT_FALSE(getfattr(file).contains("quarantine"));

    const auto again = xattr({"-d", "com.apple.quarantine", file});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.errText(), "xattr: " + file + ": No such xattr: com.apple.quarantine\n");
    const auto print = xattr({"-p", "com.apple.quarantine", file});
    EXPECT_EQ(print.exitCode, 1);
    EXPECT_TRUE(print.out.isEmpty());
}

TEST_F(Xattr, ClearsATreeWithoutLeavingIt)
{
    const QString inside = writeFile("App.app/Contents/Resources/a.txt", "a");
    const QString outside = writeFile("outside.txt", "o");
    // The folder Contents gets the attribute too, so -r has to clear folders as well as files.
    for (const QString& file : {inside, outside, sandbox().path("App.app/Contents")})
        ASSERT_TRUE(kx::xattr::set(file, "com.apple.quarantine", "q"));
    ASSERT_TRUE(QFile::link(outside, sandbox().path("App.app/Contents/link")));

    const auto cleared = xattr({"-rc", sandbox().path("App.app")});
    ASSERT_TRUE(cleared.ok()) << cleared;
    EXPECT_TRUE(getfattr(inside).isEmpty());
    EXPECT_TRUE(getfattr(sandbox().path("App.app/Contents")).isEmpty());
    EXPECT_TRUE(getfattr(outside).contains("quarantine")) << "followed a link out of the bundle";
}

// A value too large for the file system's attributes is kept in the attribute
// store: xattr users see the macOS name and the real value, getfattr the pointer.
TEST_F(Xattr, LargeValuesKeepTheirNamesAndBytes)
{
    const QString file = writeFile("launch.sh", "#!/bin/sh\n");
    QByteArray value;
    // Counts "0 1 2 ..." up to at least 70000 bytes: more than the 65536 Linux allows an attribute
    // value, yet within the 128 KiB it allows the single argument that -w passes.
    for (int i = 0; value.size() < 70000; ++i)
        value += QByteArray::number(i) + ' ';
    // The short value goes in first as a plain attribute, so the large one has to replace it; the
    // last check on getfattr's text below fails if both remain.
    ASSERT_TRUE(xattr({"-w", "com.example.long", "short", file}).ok());
    const auto written = xattr({"-w", "com.example.long", QString::fromLatin1(value), file});
    ASSERT_TRUE(written.ok()) << written;
    EXPECT_EQ(xattr({"-p", "com.example.long", file}).out, value + "\n");
    ASSERT_TRUE(xattr({"-w", "com.example.other", "o", file}).ok());
    QStringList names = xattr({file}).outText().split('\n', Qt::SkipEmptyParts);
    // Sorted so that the test does not depend on the order in which names are listed.
    names.sort();
    EXPECT_EQ(names, QStringList({"com.example.long", "com.example.other"}));
    const QString seen = getfattr(file);
    EXPECT_TRUE(seen.contains("user.kx-overflow.com.example.long=\"sha256:")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("user.com.example.long=")) << seen.toStdString();

    ASSERT_TRUE(xattr({"-d", "com.example.long", file}).ok());
    EXPECT_EQ(xattr({file}).outText(), "com.example.other\n");
    // Written again so that -c meets a stored value and a plain one together.
    ASSERT_TRUE(xattr({"-w", "com.example.long", QString::fromLatin1(value), file}).ok());
    const auto cleared = xattr({"-c", file});
    ASSERT_TRUE(cleared.ok()) << cleared;
    EXPECT_TRUE(getfattr(file).isEmpty());
}

TEST_F(Xattr, RefusesBadRequests)
{
    const QString file = writeFile("f", "x");
    const auto missing = xattr({"-w", "a", "b", sandbox().path("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "xattr: No such file: " + sandbox().path("gone") + "\n");
    // An unknown option, a -w without its value and file, and two actions at once.
    for (const QStringList& arguments : {QStringList{"-q", file}, QStringList{"-w", "name"}, QStringList{"-p", "-d", "a", file}}) {
        const auto result = xattr(arguments);
        EXPECT_EQ(result.exitCode, 64) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.errText().contains("usage: xattr")) << result;
    }
}

} // namespace
