/*
 * Runs inspectMachO over real Mach-O fixtures and over files that only resemble them. It pins
 * three outcomes: a result with its architectures in slice order, no result and an empty error for
 * a readable file of another kind, and no result with the system's message for a missing file.
 */
#include "platform/tools/common/UniversalFile.h"

#include "tests/platform/tools/ToolTest.h"

namespace kx::tools {
namespace {

using kxtest::fixture;

class UniversalFile : public kxtest::ToolTest {};

// Shifts of 24, 16, 8 and 0 put the high byte first whatever the host's byte order: 0x34 becomes
// 00 00 00 34.
QByteArray bigEndian(std::initializer_list<uint32_t> words)
{
    QByteArray bytes;
    for (const uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((word >> shift) & 0xff);
    }
    return bytes;
}

TEST_F(UniversalFile, NamesTheSlicesOfRealFiles)
{
    const struct {
        QString file;
        bool universal;
        QStringList architectures;
    } cases[] = {
        {fixture("macho/exe-universal"), true, {"x86_64", "arm64"}},
        {fixture("macho/dylib-universal"), true, {"x86_64", "arm64"}},
        {fixture("macho/exe-arm64-macos11.0"), false, {"arm64"}},
        {fixture("macho/app-x86_64-macos10.13"), false, {"x86_64"}},
    };
    for (const auto& c : cases) {
        const auto kind = inspectMachO(c.file);
        ASSERT_TRUE(kind) << c.file.toStdString();
        EXPECT_EQ(kind->universal, c.universal) << c.file.toStdString();
        EXPECT_EQ(kind->architectures, c.architectures) << c.file.toStdString();
    }
}

TEST_F(UniversalFile, TakesLookAlikesForWhatTheyAre)
{
    const QByteArray universal = kxtest::ToolTest::readFile(fixture("macho/exe-universal"));
    // A Java class begins with the same 0xcafebabe as a universal file. The slice past the end
    // claims offset 0x4000 in a file of 28 bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"java class", bigEndian({0xcafebabe, 0x00000034, 0})},
        {"no slices", bigEndian({0xcafebabe, 0})},
        {"slice past the end", bigEndian({0xcafebabe, 1, 0x01000007, 3, 0x4000, 0x4000, 14})},
        {"truncated table", universal.left(30)},
        {"short", QByteArray("\xcf\xfa", 2)},
        {"text", "#!/bin/sh\necho\n"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(c.name, c.bytes);
        // Starting from "unset" shows that inspectMachO itself empties the error.
        QString error = "unset";
        EXPECT_FALSE(inspectMachO(path, &error)) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_FALSE(inspectMachO(sandbox().path("gone"), &error));
    EXPECT_EQ(error, "No such file or directory");
}

} // namespace
} // namespace kx::tools
