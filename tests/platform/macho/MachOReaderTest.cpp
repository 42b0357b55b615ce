// The checked Mach-O reader on real files: the broken-file table from a file
// and from memory, universal files split as the linker tools made them, the
// read-ahead window against plain reads, the three readings of the
// architecture table, and the validator's reasons that now name the field.
#include "platform/macho/MachOArchitectures.h"
#include "platform/macho/MachOReader.h"
#include "platform/security/StaticCodeMachO.h"
#include "tests/platform/macho/BrokenMachOCases.h"
#include "tests/support/Fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace kx::macho;

// Feeds fixture files and short byte strings to the Mach-O reader and compares what comes out with
// tables of expected results. A fixture is opened as a file source, or loaded whole and wrapped in
// a memory source, and read() turns either into an image with slices or an error text. For good
// files the slice headers then lead on to the load-command walk and the architecture names. The
// remaining tests call the table, header and naming functions or the validator directly.
QByteArray readerFileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed open is recorded but does not stop the test, because gtest's fatal assertions need a
// void function. Callers must therefore check for null before they use the source.
std::unique_ptr<FileSource> openSource(const QString& path)
{
    auto source = FileSource::open(path);
    EXPECT_TRUE(source) << path.toStdString();
    return source ? std::move(*source) : nullptr;
}

TEST(MachOReader, BrokenFilesGiveOneMessageFromFileOrMemory)
{
    for (const machotest::BrokenCase& broken : machotest::kBrokenCases) {
        SCOPED_TRACE(broken.file);
        const QString path = kxtest::fixture(QStringLiteral("macho-cases/broken/") + broken.file);
        const auto source = openSource(path);
        ASSERT_TRUE(source);
        const auto fromFile = read(*source);
        ASSERT_FALSE(fromFile);
        EXPECT_EQ(fromFile.error(), QString::fromUtf8(broken.message));
        const QByteArray bytes = readerFileBytes(path);
        // The memory source has the whole file at hand, so equal errors show that the checks do
        // not depend on how the bytes are fetched.
        const auto fromMemory = read(MemorySource(bytes));
        ASSERT_FALSE(fromMemory);
        EXPECT_EQ(fromMemory.error(), QString::fromUtf8(broken.message));
    }
}

TEST(MachOReader, SplitsUniversalFilesTheLinkerToolsMade)
{
    struct Case { const char* file; Container container; QStringList architectures; };
    const Case cases[] = {
        {"macho/exe-universal", Container::Fat, {"x86_64", "arm64"}},
        {"macho/dylib-universal", Container::Fat, {"x86_64", "arm64"}},
        {"macho-cases/valid/fat64-app", Container::Fat64, {"x86_64", "arm64"}},
        {"macho/exe-arm64-macos11.0", Container::Thin, {"arm64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto source = openSource(kxtest::fixture(QString::fromLatin1(c.file)));
        ASSERT_TRUE(source);
        const auto image = read(*source);
        ASSERT_TRUE(image) << image.error().toStdString();
        EXPECT_EQ(image->container, c.container);
        QStringList names;
        for (const Slice& slice : image->slices) {
            ASSERT_TRUE(slice.header);
            names << architectureName(slice.header->cpuType, slice.header->cpuSubtype);
            if (image->universal()) {
                // The table and the slice's own header agree, and the slice's
                // commands fill sizeofcmds exactly.
                EXPECT_EQ(slice.entry.cpuType, slice.header->cpuType);
                // The first slice may not start inside the table. With two 32-bit entries the
                // table ends at 8 + 2 * 20 = 48, so an offset of 16 would fail.
                EXPECT_GE(slice.offset, image->tableEnd);
            }
            // The list starts right after the slice's header. Offsets from the walk count from the
            // start of this list, so the last command's end compares directly with sizeofcmds.
            const QByteArray list = source->readAt(slice.offset + slice.header->size(), slice.header->sizeofcmds);
            const auto commands = walkCommands(list, slice.header->littleEndian, slice.header->ncmds);
            // The walk stops quietly at a bad command, so a list cut short shows up only in the
            // count.
            ASSERT_EQ(quint64(commands.size()), slice.header->ncmds);
            EXPECT_EQ(commands.last().at + commands.last().cmdsize, slice.header->sizeofcmds);
        }
        EXPECT_EQ(names, c.architectures);
    }
}

TEST(MachOReader, WindowedFileReadsMatchThePlainBytes)
{
    // Larger than one window, so reads cross its edge and refill it.
    const QString path = kxtest::fixture(QStringLiteral("macho-cases/valid/fat64-app"));
    const QByteArray bytes = readerFileBytes(path);
    // With a smaller fixture the reads below would not cross the window's edge, and the test would
    // prove nothing about refilling.
    ASSERT_GT(quint64(bytes.size()), FileSource::kReadAhead);
    const auto source = openSource(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->length(), quint64(bytes.size()));
    const quint64 edge = FileSource::kReadAhead;
    const quint64 end = quint64(bytes.size());
    // The order matters, since one source serves all reads and each meets the window the last one
    // left. The list crosses the edge with four bytes on either side, steps back to the start,
    // asks for more than a window at once, and reads at and past the end.
    const std::pair<quint64, quint64> reads[] = {
        {0, 8}, {16, 40}, {edge - 4, 8}, {edge - 4, 2}, {8, 4}, {edge, 16},
        {end - 3, 16}, {end, 4}, {end + 10, 4}, {100, 0}, {0, edge + 100}, {32, 4},
    };
    for (const auto& [position, count] : reads) {
        SCOPED_TRACE(testing::Message() << position << "+" << count);
        // mid() clips a count that runs over the end, so {end - 3, 16} expects three bytes.
        const QByteArray expected = position >= end ? QByteArray() : bytes.mid(qsizetype(position), qsizetype(count));
        EXPECT_EQ(source->readAt(position, count), expected);
        EXPECT_EQ(MemorySource(bytes).readAt(position, count), expected);
    }
}

TEST(MachOReader, FatTableAsWrittenAndNotMachO)
{
    const QByteArray javaClass = QByteArray::fromHex("CAFEBABE00000034") + QByteArray(64, '\0');
    // The bytes are 8 of header and 64 of zeros; 64 / 20 leaves room for three whole entries of
    // the 52 declared.
    const auto table = readFatTable(MemorySource(javaClass), 19);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count, 52u);            // the class file's version, read as a count
    EXPECT_FALSE(table->complete());
    EXPECT_EQ(table->entries.size(), 3);     // only whole entries inside the bytes
    EXPECT_FALSE(readFatTable(MemorySource(QByteArray::fromHex("CAFEBA"))));
    EXPECT_FALSE(readFatTable(MemorySource(QByteArray::fromHex("CFFAEDFE07000001"))));
    // The magic is a valid 64-bit one, but 8 bytes fall short of the 32-byte header.
    EXPECT_FALSE(readSliceHeader(MemorySource(QByteArray::fromHex("CFFAEDFE07000001"))));
}

TEST(MachOArchitectures, OneTableReadThreeWays)
{
    // A null family means that none is known. The rows include fallbacks: x86_64 with subtype 4
    // keeps the plain name, while arm with subtype 99 has a family but gets its name spelled out
    // in numbers. In 0x80000002 the top byte holds flags, and the 2 beneath it selects arm64e.
    struct Case { quint32 type; quint32 subtype; const char* name; const char* family; const char* word; };
    const Case cases[] = {
        {0x01000007, 3, "x86_64", "x86_64", "x86_64"},
        {0x01000007, 8, "x86_64h", "x86_64h", "x86_64h"},
        {0x01000007, 4, "x86_64", "x86_64", "x86_64"},
        {7, 3, "i386", "i386", "i386"},
        {0x0100000C, 0, "arm64", "arm64", "arm64"},
        {0x0100000C, 0x80000002, "arm64e", "arm64e", "arm64e"},
        {0x0100000C, 1, "arm64", "arm64", "arm64"},
        {0x0200000C, 1, "arm64_32", "arm64_32", "arm64_32"},
        {12, 9, "armv7", "arm", "arm_v7"},
        {12, 13, "cputype 12 cpusubtype 13", "arm", "arm_v8"},
        {12, 99, "cputype 12 cpusubtype 99", "arm", "arm"},
        {18, 10, "ppc7400", "ppc", "ppc"},
        {0x01000012, 0, "ppc64", "ppc64", "ppc64"},
        {0x10, 0, "cputype 16 cpusubtype 0", nullptr, "architecture=16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.subtype);
        EXPECT_EQ(architectureName(c.type, c.subtype), QString::fromLatin1(c.name));
        EXPECT_EQ(familyName(c.type, c.subtype), c.family ? std::optional(QString::fromLatin1(c.family)) : std::nullopt);
        EXPECT_EQ(descriptionWord(c.type, c.subtype), QString::fromLatin1(c.word));
    }
    // The known names use the spelling of architectureName, not the underscored one of
    // descriptionWord.
    EXPECT_TRUE(isKnownArchitecture(QStringLiteral("armv7s")));
    EXPECT_FALSE(isKnownArchitecture(QStringLiteral("arm_v7s")));
}

TEST(MachOReader, ValidatorNamesTheFieldWhereItOnlySawMisfit)
{
    struct Case { const char* file; const char* reason; };
    const Case cases[] = {
        {"truncated-commands", "slice 1: sizeofcmds 1184 extends past the end of the slice (200 bytes)"},
        {"ncmds-huge", "slice 1: ncmds 4294967295 do not fit in sizeofcmds 1184"},
        // Its own reasons stay as they were.
        {"cmdsize-4", "load command 3 does not fit in the load commands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = readerFileBytes(kxtest::fixture(QStringLiteral("macho-cases/broken/") + c.file));
        const auto file = kx::codesign::readMachO(bytes);
        // The result has two layers: an empty outer one means the bytes are not Mach-O at all,
        // while the inner one carries the reason a Mach-O file was refused.
        ASSERT_TRUE(file);
        ASSERT_FALSE(*file);
        EXPECT_EQ(file->error(), QString::fromLatin1(c.reason));
    }
}

} // namespace
