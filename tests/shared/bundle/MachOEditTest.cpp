// Version commands rewritten in place: what changes in the file, what stays,
// and what llvm-objdump and llvm-lipo read afterwards.
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "tests/shared/bundle/ObjdumpListing.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "platform/core/FileItem.h"

#include <QFile>

#include <cerrno>

namespace {

using Version = Foundation::NSOperatingSystemVersion;

// Tests edit a copy in the sandbox, never the fixture. m_original keeps the bytes as they were
// copied, so changedPositions can tell which bytes an edit touched and a refusal can be shown to
// have touched none.
class MachOEdit : public kxtest::SandboxTest {
protected:
    // A private copy of a fixture, opened.
    std::shared_ptr<MachO2020> openCopy(const QString& relative)
    {
        m_path = sandbox().path(QFileInfo(relative).fileName());
        EXPECT_TRUE(QFile::copy(kxtest::fixture(relative), m_path));
        // QFile::copy carries the source's permissions over, so a copy of a read-only fixture
        // could not be opened for writing without this.
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Taken before anything can edit the copy; later comparisons rest on it.
        m_original = bytes();
        QString error;
        auto file = MachO2020::createWithFile(kx::FileItem(m_path), error);
        EXPECT_TRUE(file) << error.toStdString();
        // The opener captures this and reads m_path and m_refusal when it is called, not now. A
        // test can therefore set m_refusal after openCopy, and the container must not call the
        // opener once the fixture is gone.
        if (file)
            file->setEditOpener([this] { return openToEdit(); });
        return file;
    }

    // What a run's opener does beneath the folder it holds, here on the
    // test's own copy; `m_refusal` stands in for a refusal of the system's.
    kx::Expected<kx::BinaryStream> openToEdit() const
    {
        if (!m_refusal.isEmpty())
            return kx::unexpected(m_refusal);
        // The stream takes the open file over and outlives this function, so the handle lives on
        // the heap.
        auto handle = std::make_unique<QFile>(m_path);
        if (!handle->open(QIODevice::ReadWrite))
            return kx::unexpected(handle->errorString());
        return kx::BinaryStream::over(std::move(handle));
    }

    // Opens the file anew by its path, so the result is what has reached the file and not what the
    // container believes it wrote.
    QByteArray bytes() const
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The file positions at which the file now differs from the copy made.
    QList<qsizetype> changedPositions() const
    {
        const QByteArray now = bytes();
        // A rewrite in place must not change the length. If it did, this fails and the loop below
        // stays within the shorter of the two arrays.
        EXPECT_EQ(now.size(), m_original.size());
        QList<qsizetype> changed;
        for (qsizetype i = 0; i < std::min(now.size(), m_original.size()); ++i)
            if (now[i] != m_original[i])
                changed.append(i);
        return changed;
    }

    // Finds the first LC_VERSION_MIN_MACOSX (0x24) or LC_BUILD_VERSION (0x32). A slice with
    // neither gives an empty record whose cmd is 0, which callers can test for.
    static machoSlice::loadcommand versionCommand(machoSlice& slice)
    {
        for (const auto& command : slice.loadCommands())
            if (command.cmd == 0x24 || command.cmd == 0x32)
                return command;
        return {};
    }

    QString m_path;
    QByteArray m_original;
    QString m_refusal;
};

TEST_F(MachOEdit, EveryWriterIsRefusedBeforeEditMode)
{
    auto file = openCopy("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    machoSlice& slice = *file->slices[0];
    const auto command = versionCommand(slice);
    // The string starts out filled to show that a refusal replaces what the caller had in it.
    QString error = "kept";
    EXPECT_FALSE(slice.replaceMinOSAndSDK(command, 1, {12, 0, 0}, {14, 2, 0}, error));
    EXPECT_EQ(error, "File is not editable");
    error.clear();
    // Eight bytes is the right size for this command's body, so the refusal comes from the missing
    // edit mode and not from the size.
    EXPECT_FALSE(slice.replaceCommand(command, kx::MemoryBlock(8), error));
    EXPECT_EQ(error, "File is not editable");
    EXPECT_TRUE(changedPositions().isEmpty());
}

TEST_F(MachOEdit, UniversalSlicesAreRewrittenEachInsideItself)
{
    auto file = openCopy("macho/app-universal");
    ASSERT_TRUE(file);
    QString error;
    ASSERT_TRUE(file->edit(error)) << error.toStdString();
    // Asking again while already in edit mode succeeds and leaves the error empty.
    EXPECT_TRUE(file->edit(error));
    EXPECT_TRUE(error.isEmpty());

    const Version minimum{10, 15, 2};
    const Version sdk{14, 2, 0};
    QList<QPair<quint64, quint64>> bodies;
    for (const auto& slice : file->slices) {
        const auto command = versionCommand(*slice);
        qint64 platform = 0;
        Version oldMinimum, oldSDK;
        // The platform is read first and handed back on writing, because a build version command
        // stores it and would otherwise get a different one.
        slice->extractMinOSAndSDK(command, platform, oldMinimum, oldSDK);
        ASSERT_TRUE(slice->replaceMinOSAndSDK(command, platform, minimum, sdk, error)) << error.toStdString();
        qint64 newPlatform = 0;
        Version readMinimum, readSDK;
        // The record taken before the write still serves afterwards: the body is rewritten where
        // it lies, so offset and size stay valid.
        slice->extractMinOSAndSDK(command, newPlatform, readMinimum, readSDK);
        EXPECT_EQ(newPlatform, platform);
        EXPECT_EQ(readMinimum, minimum);
        EXPECT_EQ(readSDK, sdk);
        // Offset and size cover the body behind the command's 8-byte head and count from the start
        // of the file, also in a universal one. The end is exclusive.
        bodies.append({command.offset, command.offset + command.size});
    }
    // Only bytes inside the two version command bodies changed.
    for (qsizetype position : changedPositions()) {
        bool inside = false;
        for (const auto& [start, end] : bodies)
            inside = inside || (quint64(position) >= start && quint64(position) < end);
        EXPECT_TRUE(inside) << position;
    }
    // Lets go of the container and its stream before other programs read the file by its path.
    file.reset();

    for (const auto& listed : machotest::objdumpSlices(m_path)) {
        bool seen = false;
        for (const auto& command : listed.commands) {
            // objdump names the minimum "version" in the older command and "minos" in the build
            // version, and it prints 14.2.0 as 14.2. Either kind satisfies the test.
            if (command.field("cmd") == "LC_VERSION_MIN_MACOSX") {
                EXPECT_EQ(command.field("version"), "10.15.2");
                EXPECT_EQ(command.field("sdk"), "14.2");
                seen = true;
            } else if (command.field("cmd") == "LC_BUILD_VERSION") {
                EXPECT_EQ(command.field("minos"), "10.15.2");
                EXPECT_EQ(command.field("sdk"), "14.2");
                EXPECT_EQ(command.field("platform"), "macos");
                seen = true;
            }
        }
        // Without this a slice whose listing holds no version command would pass unchecked.
        EXPECT_TRUE(seen) << listed.architecture.toStdString();
    }
    const auto lipo = kxtest::runProgram("llvm-lipo-14", {"-info", m_path});
    EXPECT_TRUE(lipo.ok()) << lipo;
    EXPECT_TRUE(lipo.outText().contains("x86_64 arm64")) << lipo;
}

TEST_F(MachOEdit, BuildVersionKeepsItsToolEntries)
{
    auto file = openCopy("macho/exe-arm64-macos11.0");
    ASSERT_TRUE(file);
    QString error;
    ASSERT_TRUE(file->edit(error));
    machoSlice& slice = *file->slices[0];
    const auto command = versionCommand(slice);
    ASSERT_EQ(command.cmd, 0x32u);
    // The body begins with platform, minimum and SDK, four bytes each. Anything beyond byte 12 is
    // the tool count and the tool entries, so the command must be longer than that for the test to
    // mean something.
    ASSERT_GT(command.size, 12u);
    ASSERT_TRUE(slice.replaceMinOSAndSDK(command, 1, {12, 3, 0}, {13, 0, 0}, error));
    for (qsizetype position : changedPositions()) {
        EXPECT_GE(quint64(position), command.offset);
        // A changed byte at offset + 12 or later would lie in the tool count or a tool entry.
        EXPECT_LT(quint64(position), command.offset + 12u);
    }
    EXPECT_EQ(slice.extractFormattedData(command), "macOS 12.3 SDK: 13.0");
}

TEST_F(MachOEdit, RefusalsWriteNothing)
{
    auto file = openCopy("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    QString error;
    ASSERT_TRUE(file->edit(error));
    machoSlice& slice = *file->slices[0];
    const auto version = versionCommand(slice);

    struct Case { Version minimum; Version sdk; const char* message; };
    // A version is packed into 32 bits, 16 for the major number and 8 each for minor and patch. So
    // 65536 and 300 are too large, 256 is one past the highest minor number, and -1 has no
    // unsigned form. The second and third cases have a good minimum, which shows that the SDK is
    // checked as well.
    const Case cases[] = {
        {{65536, 300, 1}, {14, 0, 0}, "Version does not fit the command: 65536.300.1"},
        {{12, 0, 0}, {14, 256, 0}, "Version does not fit the command: 14.256.0"},
        {{12, 0, 0}, {14, 0, -1}, "Version does not fit the command: 14.0.-1"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(slice.replaceMinOSAndSDK(version, 1, c.minimum, c.sdk, error));
        EXPECT_EQ(error, c.message);
    }
    error.clear();
    EXPECT_FALSE(slice.replaceMinOSAndSDK(slice.findCommandByID(0x1B), 1, {12, 0, 0}, {14, 0, 0}, error));
    EXPECT_EQ(error, "Don't know how to write to command LC_UUID");
    // Only the id of a valid record is altered; place and size still fit, so the refusal rests on
    // the id.
    machoSlice::loadcommand tvos = version;
    tvos.cmd = 0x2F;
    EXPECT_FALSE(slice.replaceMinOSAndSDK(tvos, 3, {12, 0, 0}, {14, 0, 0}, error));
    EXPECT_EQ(error, "Don't know how to write to command LC_VERSION_MIN_TVOS");
    // One byte short of and one byte beyond the 8-byte body.
    for (qsizetype size : {7, 9}) {
        EXPECT_FALSE(slice.replaceCommand(version, kx::MemoryBlock(size), error));
        EXPECT_EQ(error, "Data size must match command size");
    }
    // A record made by hand that points past the end is refused, not written.
    const machoSlice::loadcommand outside{0x24, quint32(m_original.size() - 4), 8};
    // Eight bytes starting four before the end would run four past it. The block matches the
    // record's size, so it is the bounds check that refuses.
    EXPECT_FALSE(slice.replaceCommand(outside, kx::MemoryBlock(8), error));
    EXPECT_EQ(error, "The command lies outside the file");
    // The file was in edit mode throughout, so an unchanged copy shows that the refusals above
    // came before any write.
    EXPECT_TRUE(changedPositions().isEmpty());
}

TEST_F(MachOEdit, OlderCommandKeepsItsKindWhateverThePlatform)
{
    auto file = openCopy("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    QString error;
    ASSERT_TRUE(file->edit(error));
    machoSlice& slice = *file->slices[0];
    const auto version = versionCommand(slice);
    ASSERT_EQ(version.cmd, 0x24u);
    // Platform 2 is passed on purpose: this command has no field for a platform, so the slice
    // still reads as macOS afterwards.
    ASSERT_TRUE(slice.replaceMinOSAndSDK(version, 2, {10, 13, 0}, {11, 1, 0}, error));
    // Little-endian words: 000d0a00 is 0x000a0d00, or 10.13.0, and 00010b00 is 0x000b0100, or
    // 11.1.0.
    EXPECT_EQ(slice.extractRAWData(version).toByteArray().toHex(), "000d0a0000010b00");
    EXPECT_EQ(slice.extractFormattedData(version), "macOS 10.13 SDK: 11.1");
}

TEST_F(MachOEdit, SourceVersionBodyIsReplacedWhole)
{
    auto file = openCopy("macho-cases/valid/sourceversion-x86_64");
    ASSERT_TRUE(file);
    machoSlice& slice = *file->slices[0];
    const auto source = slice.findCommandByID(0x2A);
    ASSERT_EQ(source.size, 8u);
    EXPECT_EQ(slice.extractFormattedData(source), "1.2.3.4.5");
    QString error;
    ASSERT_TRUE(file->edit(error));
    kx::MemoryBlock block(8);
    // Five fields share 64 bits: 24 for the first and 10 for each of the others, hence the shifts
    // by 40, 30 and 20. The last two fields are left at zero, so nothing of the old 4.5 may
    // remain.
    block.setUInt64(0, (quint64(1) << 40) + (quint64(2) << 30) + (quint64(3) << 20));
    ASSERT_TRUE(slice.replaceCommand(source, block, error)) << error.toStdString();
    EXPECT_EQ(slice.extractFormattedData(source), "1.2.3.0.0");
    file.reset();
    for (const auto& command : machotest::objdumpSlices(m_path).value(0).commands)
        if (command.field("cmd") == "LC_SOURCE_VERSION") {
            EXPECT_EQ(command.field("version"), "1.2.3");   // objdump leaves out trailing zero fields
        }
}

TEST_F(MachOEdit, BigEndianSliceIsWrittenInItsOwnOrder)
{
    auto file = openCopy("macho-cases/valid/object-ppc-be");
    ASSERT_TRUE(file);
    QString error;
    ASSERT_TRUE(file->edit(error));
    machoSlice& slice = *file->slices[0];
    const auto version = versionCommand(slice);
    ASSERT_NE(version.cmd, 0u);
    ASSERT_TRUE(slice.replaceMinOSAndSDK(version, 1, {10, 9, 0}, {10, 14, 6}, error));
    // In big-endian order the bytes read from left to right: 000a0900 is 10.9.0 and 000a0e06 is
    // 10.14.6, since 0x0e is 14.
    EXPECT_EQ(slice.extractRAWData(version).toByteArray().left(8).toHex(), "000a0900000a0e06");
    file.reset();
    bool seen = false;
    for (const auto& command : machotest::objdumpSlices(m_path).value(0).commands) {
        if (command.field("cmd") == "LC_VERSION_MIN_MACOSX") {
            EXPECT_EQ(command.field("version"), "10.9");
            EXPECT_EQ(command.field("sdk"), "10.14.6");
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

// A container given no opener is never edited by the path it was read at.
TEST_F(MachOEdit, WithoutAnOpenerNothingIsEdited)
{
    auto file = openCopy("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    // Replaces the opener that openCopy installed with an empty one.
    file->setEditOpener({});
    QString error;
    EXPECT_FALSE(file->edit(error));
    EXPECT_EQ(error, "The file \"" + m_path + "\" is edited only beneath a folder that is held, and none was given.");
    EXPECT_FALSE(file->editMode());
    // The commands can still be read, so the failed edit did not cost the container its reading
    // stream.
    EXPECT_EQ(file->slices[0]->loadCommands().size(), 14);
    EXPECT_TRUE(changedPositions().isEmpty());
}

TEST_F(MachOEdit, ReopeningRefusedLeavesTheContainerReadable)
{
    auto file = openCopy("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    // Root opens read-only files for writing, so the refusal is injected.
    m_refusal = QStringLiteral("Permission denied");
    QString error;
    EXPECT_FALSE(file->edit(error));
    // With the refusal gone the opener works again, which the second edit below depends on: one
    // failure must not bar a later attempt.
    m_refusal.clear();
    EXPECT_EQ(error, "Permission denied");
    EXPECT_FALSE(file->editMode());
    EXPECT_EQ(file->slices[0]->loadCommands().size(), 14);
    error.clear();
    EXPECT_TRUE(file->edit(error));
}

} // namespace
