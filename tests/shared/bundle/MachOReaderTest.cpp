// The reader against llvm-objdump on the fixture kit, the structure checks
// against broken files (one message each), and the container's own rules.
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "tests/platform/macho/BrokenMachOCases.h"
#include "tests/shared/bundle/ObjdumpListing.h"
#include "tests/support/Fixtures.h"

#include "platform/core/RuntimeException.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using machotest::ObjdumpCommand;

std::shared_ptr<MachO2020> open(const QString& path, QString& error)
{
    return MachO2020::createWithFile(kx::FileItem(path), error);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed open is
// therefore reported here and still comes back as an empty pointer.
std::shared_ptr<MachO2020> openFixture(const QString& relative)
{
    QString error;
    auto file = open(kxtest::fixture(relative), error);
    EXPECT_TRUE(file) << relative.toStdString() << ": " << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    return file;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Spells a version as objdump does, so that the two can be compared as text: all zeros become
// "n/a" and a zero patch is dropped, as in 10.9 for 10.9.0.
QString versionText(const Foundation::NSOperatingSystemVersion& v)
{
    if (v.major == 0 && v.minor == 0 && v.patch == 0)
        return QStringLiteral("n/a");
    QString text = QString::number(v.major) + '.' + QString::number(v.minor);
    if (v.patch)
        text += '.' + QString::number(v.patch);
    return text;
}

QString beforeOffset(const QString& value)   // "path (offset 12)" → "path"
{
    // Cutting at the last match spares a path that itself contains such text. Without a match the
    // index is -1, and left then returns the whole value.
    return value.left(value.lastIndexOf(QStringLiteral(" (offset ")));
}

// Every value the slice reports for one command equals what objdump printed.
void compareCommand(machoSlice& slice, const machoSlice::loadcommand& command, const ObjdumpCommand& listed,
                    const QByteArray& bytes, const QString& where)
{
    SCOPED_TRACE(where.toStdString());
    EXPECT_EQ(machoSlice::commandDisplayName(command.cmd), listed.field("cmd"));
    // A record's size leaves out the 8-byte head, made of cmd and cmdsize, which objdump counts.
    EXPECT_EQ(QString::number(command.size + 8), listed.field("cmdsize"));
    // The record's offset is the byte behind the command's own head in the file.
    const quint32 head = slice.littleEndian ? qFromLittleEndian<quint32>(bytes.constData() + command.offset - 8)
                                            : qFromBigEndian<quint32>(bytes.constData() + command.offset - 8);
    // This checks the byte order and the offset together: an offset counted from the slice instead
    // of the file would miss the head in a universal file.
    EXPECT_EQ(head, command.cmd);

    // Asked for whatever the id, so formatting also has to cope with the kinds that the switch
    // does not compare.
    const QString text = slice.extractFormattedData(command);
    switch (command.cmd) {
    case 0x1B:
        EXPECT_EQ(text, listed.field("uuid"));
        break;
    // LC_RPATH. The high bit marks commands the dynamic linker must understand and is part of the
    // id, so the case has to include it.
    case 0x8000001C:
        EXPECT_EQ(text, beforeOffset(listed.field("path")));
        break;
    // Load, id and weak load of a dylib, and the dynamic linker's own name. They all carry a
    // string whose offset objdump adds behind it.
    case 0xC: case 0xD: case 0xE: case 0x80000018:
        EXPECT_EQ(text, beforeOffset(listed.field("name")));
        break;
    case 0x2A:
        EXPECT_EQ(text, listed.field("version"));
        break;
    case 0x24: case 0x32: {
        qint64 platform = 0;
        Foundation::NSOperatingSystemVersion minimum, sdk;
        slice.extractMinOSAndSDK(command, platform, minimum, sdk);
        // 1 is macOS. It is expected for the older command too, which has no platform field and
        // whose kind alone says it.
        EXPECT_EQ(platform, 1);
        EXPECT_EQ(versionText(minimum), listed.field(command.cmd == 0x24 ? "version" : "minos"));
        EXPECT_EQ(versionText(sdk), listed.field("sdk"));
        if (command.cmd == 0x32) {
            EXPECT_EQ(listed.field("platform"), "macos");
        }
        break;
    }
    // For LC_MAIN extractOffset gives the entry point; what the offset means depends on the
    // command, so the cases below compare it with other fields.
    case 0x80000028:
        EXPECT_EQ(QString::number(slice.extractOffset(command)), listed.field("entryoff"));
        break;
    case 0x2:
        EXPECT_EQ(QString::number(slice.extractOffset(command)), listed.field("symoff"));
        break;
    // Code signature, function starts and data in code share one layout, with the data's file
    // offset first.
    case 0x1D: case 0x26: case 0x29:
        EXPECT_EQ(QString::number(slice.extractOffset(command)), listed.field("dataoff"));
        break;
    // The 32-bit and the 64-bit segment command. Their sections follow in the same body.
    case 0x1: case 0x19: {
        EXPECT_EQ(slice.segmentName(command), listed.field("segname"));
        EXPECT_EQ(QString::number(slice.extractOffset(command)), listed.field("fileoff"));
        const auto sections = slice.sgementCommandsForLoadCommand(command);
        // Stops before the loop, which uses one index for both lists.
        ASSERT_EQ(sections.size(), listed.sections.size());
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const auto& mine = sections[i];
            const auto& theirs = listed.sections[i];
            EXPECT_EQ(mine.sectname, theirs.value("sectname"));
            EXPECT_EQ(mine.segname, theirs.value("segname"));
            // Addresses and sizes are listed in hexadecimal, offsets in decimal, hence the two
            // ways of comparing.
            EXPECT_EQ(mine.addr, theirs.value("addr").toULongLong(nullptr, 16));
            EXPECT_EQ(mine.size, theirs.value("size").toULongLong(nullptr, 16));
            EXPECT_EQ(QString::number(mine.offset), theirs.value("offset"));
            EXPECT_EQ(QString::number(mine.reloff), theirs.value("reloff"));
        }
        break;
    }
    // Other kinds have had their name, size and head compared above.
    default:
        break;
    }
}

void compareWithObjdump(const QString& relative)
{
    SCOPED_TRACE(relative.toStdString());
    const QString path = kxtest::fixture(relative);
    auto file = openFixture(relative);
    ASSERT_TRUE(file);
    const QByteArray bytes = fileBytes(path);
    const auto listed = machotest::objdumpSlices(path);
    ASSERT_EQ(file->slices.size(), listed.size());
    // The place, size and alignment of a slice come from the fat table, so they are compared with
    // objdump's listing of that table.
    if (file->isUniversal()) {
        const auto entries = machotest::objdumpFatEntries(path);
        ASSERT_EQ(entries.size(), file->slices.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(file->slices[i]->chunkOffset, entries[i].offset);
            EXPECT_EQ(file->slices[i]->sliceSize, entries[i].size);
            EXPECT_EQ(file->slices[i]->sliceAlignment, entries[i].align);
        }
    }
    for (qsizetype i = 0; i < listed.size(); ++i) {
        machoSlice& slice = *file->slices[i];
        const auto& theirs = listed[i];
        // Must come before the header fields are compared: a slice of a universal file reads its
        // header on first use, and until then fileType is still -1.
        const auto commands = slice.loadCommands();
        if (!theirs.architecture.isEmpty()) {
            EXPECT_EQ(slice.architectureCode(), theirs.architecture);
        }
        // The columns are magic, CPU type, subtype, capabilities, file type, command count,
        // command size and flags.
        ASSERT_EQ(theirs.header.size(), 8);
        EXPECT_EQ(QString::number(slice.CPUType), theirs.header[1]);
        // The slice keeps subtype and capabilities in one number, while objdump prints them apart.
        // 0x80000002 is subtype 2 with capabilities 0x80.
        EXPECT_EQ(QString::number(slice.CPUSubType & 0xFFFFFF), theirs.header[2]);
        EXPECT_EQ(slice.CPUSubType >> 24, theirs.header[3].toUInt(nullptr, 16));
        EXPECT_EQ(QString::number(slice.fileType), theirs.header[4]);
        EXPECT_EQ(QString::number(slice.numberOfCommands), theirs.header[5]);
        EXPECT_EQ(QString::number(slice.sizeOfCommands), theirs.header[6]);
        EXPECT_EQ(slice.flags, theirs.header[7].toLongLong(nullptr, 16));
        // Once the commands are read, headerEnd lies behind them: a 64-bit header takes 32 bytes
        // and a 32-bit one 28, plus the commands. It is not compared beyond 255 commands, where
        // the list is cut short.
        if (slice.numberOfCommands <= 255) {
            EXPECT_EQ(slice.headerEnd, slice.chunkOffset + (slice.headerIs64Bit ? 32u : 28u) + slice.sizeOfCommands);
        }
        ASSERT_EQ(commands.size(), std::min<qsizetype>(theirs.commands.size(), 255));
        for (qsizetype c = 0; c < commands.size(); ++c)
            compareCommand(slice, commands[c], theirs.commands[c], bytes,
                           QStringLiteral("slice %1 command %2").arg(i + 1).arg(c));
    }
}

TEST(BundleMachOReader, MatchesObjdumpOnTheFixtureKit)
{
    // Four kinds in four variants make sixteen files, with names such as macho/exe-universal.
    for (const char* kind : {"exe", "dylib", "app", "infoplist"})
        for (const char* variant : {"x86_64-macos10.13", "x86_64-macos10.14", "arm64-macos11.0", "universal"})
            compareWithObjdump(QStringLiteral("macho/%1-%2").arg(kind, variant));
}

TEST(BundleMachOReader, MatchesObjdumpOnCasesTheLinkerCannotMake)
{
    // These bring in a 64-bit fat table, a 32-bit header, big-endian data and more than 255
    // commands.
    for (const char* name : {"fat64-app", "sourceversion-x86_64", "object-i386", "object-ppc-be", "rpaths300-x86_64"})
        compareWithObjdump(QStringLiteral("macho-cases/valid/") + name);
}

TEST(BundleMachOReader, BrokenFilesGiveNoContainerAndOneMessage)
{
    for (const machotest::BrokenCase& broken : machotest::kBrokenCases) {
        SCOPED_TRACE(broken.file);
        const QString path = kxtest::fixture(QStringLiteral("macho-cases/broken/") + broken.file);
        // Opening a missing file gives no container either, so a lost fixture is told apart here.
        ASSERT_TRUE(QFile::exists(path));
        QString error;
        EXPECT_FALSE(open(path, error));
        EXPECT_EQ(error, QString::fromUtf8(broken.message));
        // Memory holds the same checks, except that it does not read the 64-bit table.
        if (QString::fromLatin1(broken.file).startsWith(QLatin1String("fat64")))
            continue;
        // A fresh string, so that the message of the first attempt cannot pass for that of the
        // second.
        QString dataError;
        EXPECT_FALSE(MachO2020::createWithData(kx::MemoryBlock::fromBytes(fileBytes(path)), dataError));
        EXPECT_EQ(dataError, QString::fromUtf8(broken.message));
    }
}

TEST(BundleMachOReader, MissingFileOrFolderIsAnInputOutputFailure)
{
    QString error;
    EXPECT_FALSE(open(kxtest::fixture("macho/no-such-file"), error));
    // 2 is ENOENT, for the missing file; the folder below gives 21, EISDIR.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" errorCode: 2"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(open(kxtest::fixture("macho"), error));
    EXPECT_TRUE(error.endsWith(QStringLiteral(" errorCode: 21"))) << error.toStdString();
}

TEST(BundleMachOReader, ContainerDescribesItsFormat)
{
    auto thin = openFixture("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->formatDisplayName(), "64-bit Little Endian (CFFAEDFE)");
    EXPECT_FALSE(thin->isUniversal());
    // A thin file has no fat table, so the map ends at 0.
    EXPECT_EQ(thin->sliceMapEnd, 0u);
    ASSERT_EQ(thin->slices.size(), 1);
    EXPECT_EQ(thin->slices[0]->fileType, 2);   // a thin file's header is read at once
    // Only the fixed 64-bit header has been counted so far; loadCommands later moves the end
    // behind the commands.
    EXPECT_EQ(thin->slices[0]->headerEnd, 32u);

    auto fat = openFixture("macho/app-universal");
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->formatDisplayName(), "Universal Binary 32-bit Big Endian (CAFEBABE)");
    // Eight bytes of magic and count plus two entries of 20 bytes make 48. The 64-bit table below
    // has entries of 32 bytes, which makes 72.
    EXPECT_EQ(fat->sliceMapEnd, 48u);
    auto fat64 = openFixture("macho-cases/valid/fat64-app");
    ASSERT_TRUE(fat64);
    EXPECT_EQ(fat64->formatDisplayName(), "Universal Binary 64-bit Big Endian (CAFEBABF)");
    EXPECT_EQ(fat64->sliceMapEnd, 72u);

    auto be = openFixture("macho-cases/valid/object-ppc-be");
    ASSERT_TRUE(be);
    EXPECT_EQ(be->formatDisplayName(), "32-bit Big Endian (FEEDFACE)");
    EXPECT_EQ(be->slices[0]->architectureCode(), "ppc7400");
    EXPECT_EQ(machoSlice::filetypeDisplayName(be->slices[0]->fileType), "relocatable object");
}

TEST(BundleMachOReader, FatSlicesReadTheirHeaderOnFirstUse)
{
    auto fat = openFixture("macho/app-universal");
    ASSERT_TRUE(fat);
    machoSlice& first = *fat->slices[0];
    // -1 stands for a header not yet read, and the display name says so instead of naming a type.
    EXPECT_EQ(first.fileType, -1);
    EXPECT_EQ(machoSlice::filetypeDisplayName(first.fileType), "Error: Read the header first!");
    EXPECT_EQ(first.architectureCode(), "x86_64");   // from the fat table
    // This call reads the header, and the three checks after it depend on that.
    EXPECT_FALSE(first.loadCommands().isEmpty());
    EXPECT_EQ(first.fileType, 2);
    EXPECT_TRUE(first.littleEndian);
    EXPECT_TRUE(first.headerIs64Bit);
}

TEST(BundleMachOReader, DataFromMemoryReadsLikeTheFile)
{
    QString error;
    auto data = MachO2020::createWithData(kx::MemoryBlock::fromBytes(fileBytes(kxtest::fixture("macho/app-universal"))), error);
    ASSERT_TRUE(data) << error.toStdString();
    auto file = openFixture("macho/app-universal");
    ASSERT_EQ(data->slices.size(), file->slices.size());
    // Equal records mean equal offsets too, so positions count from the start of the block just as
    // they do from the start of the file.
    for (qsizetype i = 0; i < data->slices.size(); ++i)
        EXPECT_EQ(data->slices[i]->loadCommands(), file->slices[i]->loadCommands());
    // A container made from memory refuses edit mode.
    EXPECT_FALSE(data->edit(error));

    const QString fat64 = kxtest::fixture("macho-cases/valid/fat64-app");
    // The same bytes open as a file; from memory the 64-bit table's magic counts as unknown.
    EXPECT_FALSE(MachO2020::createWithData(kx::MemoryBlock::fromBytes(fileBytes(fat64)), error));
    EXPECT_EQ(error, "This is not a known Mach-O file, unknown format \"CAFEBABF\".");
}

TEST(BundleMachOReader, EmptyFatTablesInEitherMagic)
{
    struct Case { QByteArray bytes; const char* name; };
    const Case cases[] = {
        {QByteArray::fromHex("cafebabe00000000"), "Universal Binary 32-bit Big Endian (CAFEBABE)"},
        // The table is big-endian whichever magic the file has.
        {QByteArray::fromHex("bebafeca00000000"), "Universal Binary 32-bit Little Endian (BEBAFECA)"},
    };
    for (const Case& c : cases) {
        QString error;
        auto file = MachO2020::createWithData(kx::MemoryBlock::fromBytes(c.bytes), error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(file->slices.isEmpty());
        // With no entries the table ends behind its magic and count, four bytes each. An empty
        // table is a valid container and not an error.
        EXPECT_EQ(file->sliceMapEnd, 8u);
        EXPECT_EQ(file->formatDisplayName(), c.name);
    }
}

TEST(BundleMachOReader, ArchiveSlicesHaveNoLoadCommands)
{
    for (const char* name : {"archive-universal", "archive-gnu-odd"}) {
        SCOPED_TRACE(name);
        auto file = openFixture(QStringLiteral("macho-cases/valid/") + name);
        ASSERT_TRUE(file);
        for (const auto& slice : file->slices) {
            // This comes first because it makes the slice look at its data; the markers checked
            // below are then set.
            EXPECT_TRUE(slice->loadCommands().isEmpty());
            // -2 marks an archive. The magic is the first four characters of "!<arch>", and the
            // header is taken to reach to the end of the slice.
            EXPECT_EQ(slice->fileType, -2);
            EXPECT_EQ(slice->magic, "!<ar");
            EXPECT_EQ(machoSlice::filetypeDisplayName(slice->fileType), "Archive");
            EXPECT_EQ(slice->headerEnd, quint64(slice->chunkOffset) + slice->sliceSize);
        }
    }
}

TEST(BundleMachOReader, ListStopsAt255ButTheSearchDoesNot)
{
    auto file = openFixture("macho-cases/valid/rpaths300-x86_64");
    ASSERT_TRUE(file);
    machoSlice& slice = *file->slices[0];
    const auto commands = slice.loadCommands();
    ASSERT_EQ(commands.size(), 255);
    EXPECT_GT(slice.numberOfCommands, 300);
    bool listed = false;
    for (const auto& command : commands)
        listed = listed || command.cmd == 0x1B;
    // The UUID command lies beyond the 255 listed, so the search below can find it only by walking
    // the commands itself.
    EXPECT_FALSE(listed);
    const auto uuid = slice.findCommandByID(0x1B);
    EXPECT_EQ(uuid.cmd, 0x1Bu);
    EXPECT_EQ(uuid.size, 16u);
    // The first of many equal ids.
    const auto rpath = slice.findCommandByID(0x8000001C);
    EXPECT_EQ(slice.extractFormattedData(rpath), "@loader_path/r000");
    // An id that does not occur gives an empty record, not an error.
    EXPECT_EQ(slice.findCommandByID(0x31), machoSlice::loadcommand{});
}

// A slice does not keep its container alive. Once the container is gone machO() is empty, and
// reading raises an exception.
TEST(BundleMachOReader, SliceOutlivingItsContainerReadsNothing)
{
    std::shared_ptr<machoSlice> slice;
    {
        auto file = openFixture("macho/exe-arm64-macos11.0");
        ASSERT_TRUE(file);
        slice = file->slices[0];
    }
    EXPECT_FALSE(slice->machO());
    EXPECT_THROW(slice->loadCommands(), kx::NilObjectException);
}

TEST(MachOSliceNames, ArchitectureFromCPUTypeAndSubtype)
{
    struct Case { quint32 type; quint32 subtype; const char* name; };
    // The bit 0x01000000 in the type means 64-bit: 7 is i386 and 0x01000007 is x86_64. The top
    // byte of the subtype does not affect the name, so 0x80000002 and 2 both give arm64e. An
    // unlisted ARM subtype falls back to "arm", and an unknown type is shown in hexadecimal with
    // its width.
    const Case cases[] = {
        {0x01000007, 3, "x86_64"}, {7, 3, "i386"}, {18, 0, "ppc7400"}, {0x01000012, 0, "ppc64"},
        {0x0100000C, 0, "arm64"}, {0x0100000C, 1, "arm648"}, {0x0100000C, 2, "arm64e"},
        {0x0100000C, 0x80000002, "arm64e"}, {0x0100000C, 0x80000001, "arm648"}, {12, 0x80000009, "arm7"}, {12, 9, "arm7"}, {12, 11, "arm7S"}, {12, 99, "arm"},
        {0x01000010, 0, "Unknown 1000010 64-bit"}, {0x10, 0, "Unknown 10 32-bit"},
    };
    for (const Case& c : cases) {
        // No container is needed here, as the name comes from the two numbers alone.
        machoSlice slice;
        slice.CPUType = c.type;
        slice.CPUSubType = c.subtype;
        EXPECT_EQ(slice.architectureCode(), c.name) << std::hex << c.type << " " << c.subtype;
    }
}

TEST(MachOSliceNames, CommandAndFileTypeNames)
{
    EXPECT_EQ(machoSlice::commandDisplayName(0x8000001C), "LC_RPATH");
    // Without its high bit 0x1C is no known command, whereas 0x22 has a name with the bit and
    // another without it.
    EXPECT_EQ(machoSlice::commandDisplayName(0x1C), "Unknown command (1C)");
    EXPECT_EQ(machoSlice::commandDisplayName(0x80000034), "LC_DYLD_CHAINED_FIXUPS");
    EXPECT_EQ(machoSlice::commandDisplayName(0x22), "LC_DYLD_INFO");
    EXPECT_EQ(machoSlice::commandDisplayName(0x80000022), "LC_DYLD_INFO_ONLY");
    int named = 0;
    // Tries the ids from 0 to 0x3F with and without the high bit, 128 in all. The expected count
    // has to be raised when a name is added.
    for (quint32 id = 0; id < 0x40; ++id)
        for (quint32 bit : {0u, 0x80000000u})
            named += !machoSlice::commandDisplayName(id | bit).startsWith(QLatin1String("Unknown"));
    EXPECT_EQ(named, 53);
    EXPECT_EQ(machoSlice::filetypeDisplayName(6), "Dylib");
    EXPECT_EQ(machoSlice::filetypeDisplayName(12), "Unknown type (12)");
}

TEST(MachOSliceRecords, RawFormInEitherByteOrder)
{
    const machoSlice::loadcommand command{0x32, 0x1000, 24};
    machoSlice::loadcommand back;
    back.setStringValue(command.StringValue(false), false);
    EXPECT_EQ(back, command);
    // true asks for little-endian order: 0x32, 0x1000 and 24 become 32000000, 00100000 and
    // 18000000. The round trip above uses the big-endian form.
    EXPECT_EQ(command.StringValue(true).toHex(), "320000000010000018000000");
    machoSlice::loadcommand swapped = command;
    // Swaps in place, so it works on a copy; 0x00000032 turns into 0x32000000.
    swapped.EndianSwap();
    EXPECT_EQ(swapped.cmd, 0x32000000u);
}

} // namespace
