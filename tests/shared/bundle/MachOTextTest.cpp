// Display text of load commands, and the bytes behind segments and sections,
// on the fixture kit.
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Pins the default locale to US English because the expected texts hold grouped numbers such as
// "65,776", which another locale would write differently. TearDown puts the system locale back so
// that later tests in the process don't inherit it.
class MachOText : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // The check in here doesn't stop the test, since a function that returns a value can't use
    // ASSERT. A failed open therefore comes back as a null pointer, and callers assert on it
    // before touching the slices.
    std::shared_ptr<MachO2020> open(const QString& relative)
    {
        QString error;
        auto file = MachO2020::createWithFile(kx::FileItem(kxtest::fixture(relative)), error);
        EXPECT_TRUE(file) << error.toStdString();
        return file;
    }

    // The display text of each command of a slice, by command name.
    static QMultiMap<QString, QString> texts(machoSlice& slice)
    {
        // A multimap, because command names repeat within a slice. values() lists the most
        // recently inserted first, and value() gives that same latest one.
        QMultiMap<QString, QString> all;
        for (const auto& command : slice.loadCommands())
            all.insert(machoSlice::commandDisplayName(command.cmd), slice.extractFormattedData(command));
        return all;
    }
};

TEST_F(MachOText, ApplicationCommandsInTheSecondSlice)
{
    auto file = open("macho/app-universal");
    ASSERT_TRUE(file);
    machoSlice& arm = *file->slices[1];
    const auto all = texts(arm);
    EXPECT_EQ(all.value("LC_RPATH"), "@executable_path/../Frameworks");
    // The order is the reverse of the load commands: libSystem is expected first because it was
    // inserted last.
    EXPECT_EQ(all.values("LC_LOAD_DYLIB"),
              (QStringList{"/usr/lib/libSystem.B.dylib", "@rpath/Demo.framework/Versions/A/Demo"}));
    EXPECT_EQ(all.value("LC_LOAD_DYLINKER"), "/usr/lib/dyld");
    EXPECT_EQ(all.value("LC_BUILD_VERSION"), "macOS 11.0 SDK: 11.0");
    EXPECT_EQ(all.value("LC_UUID").size(), 36);
    // Offsets are shown from the start of the file: the slice starts at 16384.
    ASSERT_EQ(arm.chunkOffset, 16384u);
    // extractOffset counts from the start of the slice, while the display text counts from the
    // start of the file, so 16384 is added to the expected number.
    const auto main = arm.findCommandByID(0x80000028);
    EXPECT_EQ(all.value("LC_MAIN"), "offset: " + QLocale().toString(arm.extractOffset(main) + 16384) + " size: ");
    const auto signature = arm.findCommandByID(0x1D);
    EXPECT_TRUE(all.value("LC_CODE_SIGNATURE").startsWith("offset: " + QLocale().toString(arm.extractOffset(signature) + 16384) + " size: "));
    // 65,776 is again a file offset: 16,384 for the slice plus 49,392 within it.
    EXPECT_TRUE(all.value("LC_SYMTAB").contains(" count: 6 string table offset: 65,776 string table size: 80"))
        << all.value("LC_SYMTAB").toStdString();
    // Commands without a line of their own give their body.
    EXPECT_TRUE(all.value("LC_SEGMENT_64").startsWith("__PAGEZERO") || all.values("LC_SEGMENT_64").last().startsWith("__PAGEZERO"));
}

TEST_F(MachOText, OlderVersionCommandAndThinOffsets)
{
    auto file = open("macho/app-x86_64-macos10.13");
    ASSERT_TRUE(file);
    const auto all = texts(*file->slices[0]);
    EXPECT_EQ(all.value("LC_VERSION_MIN_MACOSX"), "macOS 10.13 SDK: 10.13");
    // Nothing follows "size: " here or for LC_DATA_IN_CODE, while LC_FUNCTION_STARTS prints its 8.
    // The numbers fit together: 8,304 + 8 = 8,312, where the data-in-code entry begins.
    EXPECT_EQ(all.value("LC_MAIN"), "offset: 1,360 size: ");
    EXPECT_EQ(all.value("LC_DATA_IN_CODE"), "offset: 8,312 size: ");
    EXPECT_EQ(all.value("LC_FUNCTION_STARTS"), "offset: 8,304 size: 8");
}

TEST_F(MachOText, EmbeddedInfoPlistOfEachSlice)
{
    QFile plist(kxtest::sourceDir() + "/tests/fixtures/macho/tool-Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    const QByteArray expected = plist.readAll();
    auto file = open("macho/infoplist-universal");
    ASSERT_TRUE(file);
    for (const auto& slice : file->slices) {
        bool found = false;
        for (const auto& command : slice->loadCommands()) {
            // Accepts both the 64-bit segment command (0x19) and the 32-bit one (0x1), so the loop
            // works for slices of either width.
            if ((command.cmd != 0x19 && command.cmd != 0x1) || slice->segmentName(command) != "__TEXT")
                continue;
            // Zero even for a slice that lies further into the universal file, because the offset
            // is relative to the slice.
            EXPECT_EQ(slice->extractOffset(command), 0u);
            for (const auto& section : slice->sgementCommandsForLoadCommand(command)) {
                if (section.sectname != "__info_plist")
                    continue;
                EXPECT_EQ(section.segname, "__TEXT");
                EXPECT_EQ(slice->extractRAWData(section).toByteArray(), expected);
                // Passing the enclosing command as well must give the same bytes as the section
                // alone.
                EXPECT_EQ(slice->extractRAWData(section, command).toByteArray(), expected);
                found = true;
            }
        }
        // Without this flag a slice that lacks the section would pass, as no comparison would have
        // run.
        EXPECT_TRUE(found) << slice->architectureCode().toStdString();
    }
}

TEST_F(MachOText, ThirtyTwoBitSectionsAndBodies)
{
    auto file = open("macho-cases/valid/object-i386");
    ASSERT_TRUE(file);
    machoSlice& slice = *file->slices[0];
    const auto segment = slice.findCommandByID(0x1);
    const auto sections = slice.sgementCommandsForLoadCommand(segment);
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections[0].sectname, "__text");
    // The 32-bit section record has no reserved3 field, so the reader has to supply 0 instead of
    // reading into the next record.
    EXPECT_EQ(sections[0].reserved3, 0u);
    // A command that is no segment gives an empty list; its body isn't read as sections.
    EXPECT_TRUE(slice.sgementCommandsForLoadCommand(slice.findCommandByID(0x2)).isEmpty());
    EXPECT_EQ(slice.extractRAWData(segment).size(), qsizetype(segment.size));
    EXPECT_EQ(slice.extractOffset(slice.findCommandByID(0x24)), 0u);
}

TEST_F(MachOText, VersionsReadFromKnownBodies)
{
    auto file = open("macho/exe-x86_64-macos10.13");
    ASSERT_TRUE(file);
    machoSlice& slice = *file->slices[0];
    // The starting values are ones the file would not give, so an argument left alone can be told
    // from one that was written.
    qint64 platform = 42;
    Foundation::NSOperatingSystemVersion minimum{7, 7, 7}, sdk{8, 8, 8};
    // This command carries no version, so all three arguments must keep what the caller put in.
    slice.extractMinOSAndSDK(slice.findCommandByID(0x1B), platform, minimum, sdk);
    EXPECT_EQ(platform, 42);
    EXPECT_EQ(minimum, (Foundation::NSOperatingSystemVersion{7, 7, 7}));
    EXPECT_EQ(sdk, (Foundation::NSOperatingSystemVersion{8, 8, 8}));
    slice.extractMinOSAndSDK(slice.findCommandByID(0x24), platform, minimum, sdk);
    EXPECT_EQ(platform, 1);
    EXPECT_EQ(minimum, (Foundation::NSOperatingSystemVersion{10, 13, 0}));
}

} // namespace
