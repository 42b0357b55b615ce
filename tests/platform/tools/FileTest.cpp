// The file stand-in: the platform's wording for the kinds the bundle scan
// tells apart, slice lines of universal files, and the -0 form whose names are
// raw bytes ended by a NUL.
#include "tests/platform/tools/ToolTest.h"

#include "tests/support/Plistlib.h"

namespace {

using kxtest::fixture;

class FileTool : public kxtest::ToolTest {
protected:
    kxtest::ProgramResult file(const QStringList& arguments) { return tool("/usr/bin/file", arguments); }
    QString describe(const QString& path)
    {
        // -h has a link described as a link instead of following it, and -b leaves the name out.
        // Since the result is trimmed, describe() cannot show a difference in white space at
        // either end.
        const auto result = file({"-h", "-b", path});
        EXPECT_TRUE(result.ok()) << result;
        return result.outText().trimmed();
    }
};

TEST_F(FileTool, MachOFilesInThePlatformsWords)
{
    EXPECT_EQ(describe(fixture("macho/exe-x86_64-macos10.13")), "Mach-O 64-bit executable x86_64");
    EXPECT_EQ(describe(fixture("macho/exe-arm64-macos11.0")), "Mach-O 64-bit executable arm64");
    EXPECT_EQ(describe(fixture("macho/dylib-arm64-macos11.0")), "Mach-O 64-bit dynamically linked shared library arm64");

    const QString universal = fixture("macho/exe-universal");
    const auto result = file({"-h", universal});
    ASSERT_TRUE(result.ok()) << result;
    // Three lines come from one file: a summary with the slices in brackets, then a line per slice
    // in the same order. A slice line has a tab after its colon where the summary has a space.
    EXPECT_EQ(result.outText(),
              universal + ": Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit executable x86_64] "
                          "[arm64:Mach-O 64-bit executable arm64]\n"
                  + universal + " (for architecture x86_64):\tMach-O 64-bit executable x86_64\n" + universal
                  + " (for architecture arm64):\tMach-O 64-bit executable arm64\n");
}

TEST_F(FileTool, OtherKindsTheScanTellsApart)
{
    const QString folder = sandbox().path("kinds");
    const QString xml = writeFile("kinds/Info.plist", "");
    ASSERT_TRUE(kxtest::plistlib::write({{xml, "{'a': 1}"}, {folder + "/b.plist", "{'a': 1}", kxtest::plistlib::Format::Binary}}));
    writeFile("kinds/s.sh", "#!/bin/sh\necho hi\n");
    writeFile("kinds/empty", "");
    // The member name __.SYMDEF is what turns a plain archive into a "random library" in the
    // expected text.
    writeFile("kinds/libx.a", QByteArray("!<arch>\n__.SYMDEF SORTED  0           0     0     100644  8         `\n") + QByteArray(8, '\0'));
    // The content is readable text, yet the expected answer is "data": this first line must win
    // over the plain text wording.
    writeFile("kinds/Alias", "kestrix-alias 1\n{\"path\":\"/x\"}\n");
    ASSERT_TRUE(QFile::link("s.sh", folder + "/link"));
    // The target does not exist, and its line break must come out as \012, 10 in octal, so that
    // the description stays on one line.
    ASSERT_TRUE(QFile::link("nowhere\nelse", folder + "/broken"));
    const std::pair<const char*, const char*> cases[] = {
        {"kinds", "directory"},
        {"kinds/Info.plist", "XML  document text"},
        {"kinds/b.plist", "Apple binary property list"},
        {"kinds/s.sh", "POSIX shell script text executable, ASCII text"},
        {"kinds/empty", "empty"},
        {"kinds/libx.a", "current ar archive random library"},
        {"kinds/Alias", "data"},
        {"kinds/link", "symbolic link to s.sh"},
        {"kinds/broken", "broken symbolic link to nowhere\\012else"},
    };
    // The comparison is exact, so even the two spaces in "XML  document text" count.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(describe(sandbox().path(path)), expected) << path;
}

TEST_F(FileTool, NulFormKeepsNamesRaw)
{
    // The name holds both ": " and a line break, so neither could mark where a name ends; only the
    // NUL can.
    const QString name = sandbox().path("a: b\nc");
    writeFile("a: b\nc", "#!/bin/sh\n");
    const QString universal = sandbox().path("u:b");
    ASSERT_TRUE(QFile::copy(fixture("macho/exe-universal"), universal));

    const auto raw = file({"-h", "-0", name, universal});
    ASSERT_TRUE(raw.ok()) << raw;
    // One record: the raw name, a NUL, ":" and the description.
    auto record = [](const QString& path, const char* rest) { return path.toUtf8() + '\0' + ':' + QByteArray(rest) + '\n'; };
    // For a slice, " (for architecture ...)" stands before the NUL and so belongs to the name
    // field. The bytes of out are compared, as the records hold NULs.
    EXPECT_EQ(raw.out, record(name, " POSIX shell script text executable, ASCII text")
                           + record(universal, " Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit "
                                               "executable x86_64] [arm64:Mach-O 64-bit executable arm64]")
                           + record(universal + " (for architecture x86_64)", "\tMach-O 64-bit executable x86_64")
                           + record(universal + " (for architecture arm64)", "\tMach-O 64-bit executable arm64"));

    // Without -0 control characters in names are escaped, as the platform's tool does.
    const auto plain = file({"-h", name});
    // Only the line break is escaped; the ": " inside the name stays, so cutting this form at the
    // first colon would give a wrong name.
    EXPECT_EQ(plain.outText(), sandbox().path("a: b\\012c") + ": POSIX shell script text executable, ASCII text\n");
}

} // namespace
