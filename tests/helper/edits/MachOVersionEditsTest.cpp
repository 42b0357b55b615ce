// The main executable's minimum system, SDK and source versions rewritten in
// every slice, read back by llvm-objdump.
#include "helper/edits/MachOVersionEdits.h"
#include "helper/run/InfoPlistOptions.h"

#include "tests/helper/edits/EditTestSupport.h"
#include "tests/shared/bundle/ObjdumpListing.h"
#include "tests/support/Fixtures.h"

namespace {

using kxhelper::edits::executableMachO;
using kxhelper::edits::sourceVersionValue;

// Tests edit a sandbox copy of a fixture through executableMachO, then read the load commands back
// with llvm-objdump, so the result is judged by a separate reader as well as by the log.
class MachOVersionEdits : public edittest::EditTest {
protected:
    // A writable copy of a fixture as a single-file source.
    QString useExecutable(const QString& fixture)
    {
        const QString path = sandbox().path(QFileInfo(fixture).fileName());
        // QFile::copy does not overwrite, so a test that uses the same fixture twice has to remove
        // the first copy before asking again.
        EXPECT_TRUE(QFile::copy(kxtest::fixture(fixture), path));
        // The copy takes over the fixture's permissions, which may be read-only, and the edit
        // needs to write.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(path, DocumentSourceApplication::singleFile);
        return path;
    }
    void passBundleVersion(const QString& version)
    {
        // Starting from an empty dictionary leaves the bundle version as the only value passed.
        run.passedPlistValues = kx::Dictionary();
        run.passedPlistValues.setValue(kxhelper::infoPlistOption::kBundleVersion, version);
    }
    // The fields of the first command named `name` of each slice.
    static QList<machotest::ObjdumpCommand> commandsNamed(const QString& path, const QString& name)
    {
        QList<machotest::ObjdumpCommand> found;
        for (const auto& slice : machotest::objdumpSlices(path))
            for (const auto& command : slice.commands)
                if (command.field("cmd") == name) {
                    found << command;
                    // This leaves only the loop over commands. A slice adds at most one entry and
                    // one without the command adds none, so the size of the result is the number
                    // of slices that have it.
                    break;
                }
        return found;
    }
};

TEST_F(MachOVersionEdits, ThinFileGetsBothVersions)
{
    const QString path = useExecutable("macho/exe-x86_64-macos10.13");
    // The fields are separated by tabs: the second becomes the SDK and the third the minimum
    // system, the reverse of the order in which the log names them.
    document->replaceSDK = "1\t14.2.0\t12.0.0";
    executableMachO(run);

    const auto commands = commandsNamed(path, "LC_VERSION_MIN_MACOSX");
    ASSERT_EQ(commands.size(), 1);
    // A third part of zero is not printed, so 12.0.0 reads back as 12.0, while the 12.3.1 of the
    // next test shows in full.
    EXPECT_EQ(commands[0].field("version"), "12.0");
    EXPECT_EQ(commands[0].field("sdk"), "14.2");
    const QStringList lines = logged("updateMach-O");
    // The size is asserted before indexing, since a missing line would otherwise make the reads
    // below run past the list.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "found 1 slices");
    EXPECT_EQ(lines[1], "x86_64 LC_VERSION_MIN_MACOSX updated from \"macOS 10.13 SDK: 10.13\" to "
                        "\"macOS 12.0 SDK: 14.2\".");
}

TEST_F(MachOVersionEdits, UniversalFileEditsEverySliceAndKeepsThePlatform)
{
    const QString path = useExecutable("macho/exe-universal");
    document->replaceSDK = "1\t14.2.0\t12.3.1";
    executableMachO(run);

    const auto slices = machotest::objdumpSlices(path);
    ASSERT_EQ(slices.size(), 2);
    const auto minimum = commandsNamed(path, "LC_VERSION_MIN_MACOSX");
    const auto build = commandsNamed(path, "LC_BUILD_VERSION");
    // The two slices state their versions differently, x86_64 with LC_VERSION_MIN_MACOSX and arm64
    // with LC_BUILD_VERSION, so one of each is expected and both must receive the same numbers.
    ASSERT_EQ(minimum.size(), 1);
    ASSERT_EQ(build.size(), 1);
    EXPECT_EQ(minimum[0].field("version"), "12.3.1");
    // Only LC_BUILD_VERSION carries a platform field, which has to survive the rewriting of the
    // versions beside it.
    EXPECT_EQ(build[0].field("platform"), "macos");
    EXPECT_EQ(build[0].field("minos"), "12.3.1");
    EXPECT_EQ(build[0].field("sdk"), "14.2");
    const QStringList lines = logged("updateMach-O");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "found 2 slices");
    EXPECT_TRUE(lines[1].startsWith("x86_64 LC_VERSION_MIN_MACOSX updated from ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("arm64 LC_BUILD_VERSION updated from ")) << lines[2].toStdString();
}

TEST_F(MachOVersionEdits, BlankFieldKeepsTheSlicesValue)
{
    const QString path = useExecutable("macho/exe-x86_64-macos10.14");
    // The SDK field holds a single blank, which counts as not given: 10.14 stays while the minimum
    // moves to 11.0.
    document->replaceSDK = "1\t \t11.0.0";
    executableMachO(run);
    const auto build = commandsNamed(path, "LC_BUILD_VERSION");
    ASSERT_EQ(build.size(), 1);
    EXPECT_EQ(build[0].field("minos"), "11.0");
    EXPECT_EQ(build[0].field("sdk"), "10.14");
}

TEST_F(MachOVersionEdits, BothFieldsBlankLeavesTheCommandAndSaysWhy)
{
    const QString path = useExecutable("macho/exe-x86_64-macos10.13");
    QFile original(kxtest::fixture("macho/exe-x86_64-macos10.13"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    document->replaceSDK = "1\t\t";
    executableMachO(run);
    QFile edited(path);
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    // Comparing all bytes shows that the file was left as it was, not rewritten with equal
    // versions.
    EXPECT_EQ(edited.readAll(), original.readAll());
    EXPECT_EQ(logged("updateMach-O"),
              QStringList({"found 1 slices", "SDK and minimum version not changed as the document gives neither."}));
}

TEST_F(MachOVersionEdits, SourceVersionIsPackedAndCarries)
{
    struct Case {
        const char* given;
        const char* objdump;
    };
    // Fields after the first have ten bits, so 1024 is one too many and carries: 1.1024 becomes
    // 2.0. There is room for five fields, so the sixth of 7.6.5.4.3.2 is dropped.
    for (const Case& c : {Case{"1.2.3", "1.2.3"}, Case{"1.1024", "2.0"}, Case{"7.6.5.4.3.2", "7.6.5.4.3"}}) {
        // Without this the lines of earlier rounds would add to the count of two checked below.
        log.clear();
        const QString path = useExecutable("macho-cases/valid/sourceversion-x86_64");
        passBundleVersion(c.given);
        executableMachO(run);
        const auto source = commandsNamed(path, "LC_SOURCE_VERSION");
        ASSERT_EQ(source.size(), 1);
        EXPECT_EQ(source[0].field("version"), c.objdump) << c.given;
        // Only the source version was asked for: the version command stays.
        EXPECT_EQ(commandsNamed(path, "LC_VERSION_MIN_MACOSX")[0].field("version"), "10.13");
        const QStringList lines = logged("updateMach-O");
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith("x86_64 LC_SOURCE_VERSION updated from \"1.2.3.4.5\" to ")) << lines[1].toStdString();
        // The next round copies the same fixture to the same path, and that copy would fail if
        // this one were still there.
        QFile::remove(path);
    }
}

TEST_F(MachOVersionEdits, MissingCommandsAreReportedPerSlice)
{
    useExecutable("macho/exe-universal");
    passBundleVersion("2.0");
    executableMachO(run);
    // Neither slice has LC_SOURCE_VERSION. A slice without it does not end the run, so the second
    // one is reported too.
    EXPECT_EQ(logged("updateMach-O"),
              QStringList({"found 2 slices", "Failed to update the Source Version as we couldn't find it in x86_64",
                           "Failed to update the Source Version as we couldn't find it in arm64"}));
}

TEST_F(MachOVersionEdits, RefusedWriteIsLoggedAndTheNextCommandTried)
{
    useExecutable("macho/exe-x86_64-macos10.13");
    // A major version above 65535 does not fit the packed field.
    document->replaceSDK = "1\t14.0\t70000.0";
    executableMachO(run);
    const QStringList lines = logged("updateMach-O");
    // After the slice count come the refused edit and then the search for the other version
    // command, which this thin file does not have. The last line follows from that second step.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("Failed to edit LC_VERSION_MIN_MACOSX with error \"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\" in slice x86_64"));
    EXPECT_EQ(lines[2], "Failed to update the SDK as we couldn't find it in x86_64");
}

TEST_F(MachOVersionEdits, FileThatIsNoMachOIsLogged)
{
    const QString path = sandbox().path("script");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hello\n");
    // Closing flushes the buffered text, so the script's content is on disk before executableMachO
    // reads it.
    file.close();
    run.appToProcess = std::make_shared<edittest::BundleOnDisk>(path, DocumentSourceApplication::singleFile);
    document->replaceSDK = "1\t14.0\t12.0";
    executableMachO(run);
    const QStringList lines = logged("updateMach-O");
    // Loading fails before any slices are counted, so the usual "found" line is absent.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Failed to load Mach-O: This is not a known Mach-O file")) << lines[0].toStdString();
}

TEST(SourceVersionValue, FieldsAndTheirCarries)
{
    EXPECT_EQ(sourceVersionValue(""), 0u);
    // The major version starts at bit 40, and the next four fields follow at bits 30, 20, 10 and
    // 0.
    EXPECT_EQ(sourceVersionValue("1.2.3"), (1ull << 40) | (2ull << 30) | (3ull << 20));
    // 1024 shifted by 30 equals 1 shifted by 40, so the overflow adds one to the major version.
    EXPECT_EQ(sourceVersionValue("1.1024"), 2ull << 40);
    // A field is read up to its first character that is no digit, so 3abc gives 3, and x gives 0
    // yet still holds its place, leaving 5 as the third field.
    EXPECT_EQ(sourceVersionValue("3abc.x.5"), (3ull << 40) | (5ull << 20));
    // The fifth field fills the lowest bits, and the 6 after it is ignored.
    EXPECT_EQ(sourceVersionValue("1.2.3.4.5.6"), (1ull << 40) | (2ull << 30) | (3ull << 20) | (4ull << 10) | 5);
}

} // namespace
