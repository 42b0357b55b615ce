#include "tests/platform/tools/ToolTest.h"

namespace {

using kxtest::fixture;

class Otool : public kxtest::ToolTest {};

// llvm-objdump's listing of one slice, without its heading line.
QString reference(const QString& file, const QString& architecture)
{
    const auto listing = kxtest::runProgram("llvm-objdump-14", {"--macho", "--private-headers", "--non-verbose",
                                                                "--arch=" + architecture, file});
    return listing.outText().section('\n', 1);
}

TEST_F(Otool, PrintsEverySliceOfAUniversalFile)
{
    const QString file = fixture("macho/app-universal");
    const auto result = tool("/usr/bin/otool", {"-l", file});
    ASSERT_TRUE(result.ok()) << result;
    const QString out = result.outText();
    const QString x86Heading = file + " (architecture x86_64):\n";
    const QString armHeading = file + " (architecture arm64):\n";
    ASSERT_TRUE(out.startsWith(x86Heading)) << out.left(200).toStdString();
    const qsizetype arm = out.indexOf(armHeading);
    ASSERT_GT(arm, 0);
    EXPECT_EQ(out.mid(x86Heading.size(), arm - x86Heading.size()), reference(file, "x86_64"));
    EXPECT_EQ(out.mid(arm + armHeading.size()), reference(file, "arm64"));
    EXPECT_TRUE(result.err.isEmpty()) << result;
}

TEST_F(Otool, PrintsAThinFileUnderItsName)
{
    const QString file = fixture("macho/dylib-x86_64-macos10.14");
    const auto result = tool("/usr/bin/otool", {"-l", file});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(result.outText(), file + ":\n" + reference(file, "x86_64"));
    EXPECT_TRUE(result.outText().contains("cmd LC_BUILD_VERSION"));
}

TEST_F(Otool, ReportsFilesItCannotRead)
{
    const auto missing = tool("/usr/bin/otool", {"-l", sandbox().path("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText().trimmed(), "otool: error: '" + sandbox().path("gone") + "': No such file or directory");

    const QString text = writeFile("notes.txt", "text\n");
    const auto foreign = tool("/usr/bin/otool", {"-l", text});
    EXPECT_EQ(foreign.outText().trimmed(), text + ": is not an object file");

    EXPECT_EQ(tool("/usr/bin/otool", {fixture("macho/exe-universal")}).exitCode, 1); // no -l
}

} // namespace
