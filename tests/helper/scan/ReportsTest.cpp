// The scan's reports over a small database written by hand.

#include "tests/helper/scan/ScanTestSupport.h"

#include <QLocale>

namespace kxtest {
namespace {

class ScanReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor = freshProcessor();
        processor->rootPath = "/tmp/x/";
        processor->rootName = "MyApp.app";
        add("", "MyApp.app", 3, 0, "", 0);
        add("MyApp.app/", "Contents", 1, 0, "", 0);
        add("MyApp.app/Contents/", "Resources", 1, 0, "", 0);
        add("MyApp.app/Contents/MacOS/", "tool", -1, 1, "x86_64, ARM64", 0);
        add("MyApp.app/Contents/Resources/", ".DS_Store", 0, 8, "", 9);
    }

    void add(const QString& parent, const QString& name, int type, int action, const QString& architectures, int status)
    {
        ASSERT_TRUE(processor->data->execute(
            "INSERT INTO files (id, parentPath, name, displayType, itemType, status, architectures, nestedDepth, bundleID, "
            "action) VALUES (?, ?, ?, 'Kind', ?, ?, ?, ?, 1, ?)",
            {processor->newItemID(), parent, name, type, status, architectures.isEmpty() ? kx::Variant() : architectures,
             architectures.isEmpty() ? kx::Variant() : kx::Variant(4), action}));
    }

    std::unique_ptr<halvaneProcessor> processor;
};

TEST_F(ScanReports, ReportOrdersBySeverityOrPath)
{
    processor->scanLogAppend(32, "b warning", "MyApp.app/Contents/Resources", 3);
    processor->scanLogAppend(64, "z codesign", "MyApp.app/Contents/MacOS/tool", 4);
    processor->scanLogAppend(8, "a delete", "MyApp.app/Contents/Resources/.DS_Store", 5);
    processor->scanLogAppend(512, "store", "MyApp.app", 1);
    processor->scanLogAppend(64, "a codesign", "MyApp.app", 1);
    processor->scanLogAppend(32, "a warning", "MyApp.app/Contents/Resources", 3);

    auto entries = [&](bool critical, bool byPath) {
        QStringList lines = processor->result(critical, byPath).split('\n');
        EXPECT_TRUE(lines.takeFirst().startsWith("0\tAnalysis of 0 items completed in "));
        EXPECT_EQ(lines.takeFirst(), ""); // the header ends in a line end of its own
        return lines;
    };
    EXPECT_EQ(entries(false, false),
              QStringList({"MyApp.app\t1\tstore\t512", "MyApp.app\t1\ta codesign\t64",
                           "MyApp.app/Contents/MacOS/tool\t4\tz codesign\t64", "MyApp.app/Contents/Resources\t3\ta warning\t32",
                           "MyApp.app/Contents/Resources\t3\tb warning\t32",
                           "MyApp.app/Contents/Resources/.DS_Store\t5\ta delete\t8"}));
    EXPECT_EQ(entries(true, true), QStringList({"MyApp.app\t1\tstore\t512", "MyApp.app\t1\ta codesign\t64",
                                                "MyApp.app/Contents/MacOS/tool\t4\tz codesign\t64"}));
    EXPECT_EQ(entries(true, false).first(), "MyApp.app\t1\tstore\t512");
    EXPECT_EQ(entries(false, true).last(), "MyApp.app/Contents/Resources/.DS_Store\t5\ta delete\t8");

    // Without entries the report is the header alone, with its line end.
    const QString header = freshProcessor()->result(false, false);
    EXPECT_TRUE(header.startsWith("0\tAnalysis of 0 items completed in ")) << header.toStdString();
    EXPECT_TRUE(header.endsWith(QLocale().decimalPoint() + "0\n")) << header.toStdString();
}

TEST_F(ScanReports, ItemDescriptions)
{
    processor->itemAttributeAdd(4, 7, "note");
    processor->itemAttributeAdd(4, 9, true);
    processor->scanLogAppend(96, "combined", "MyApp.app/Contents/MacOS/tool", 4);
    processor->scanLogAppend(64, "sign it", "MyApp.app/Contents/MacOS/tool", 4);
    EXPECT_EQ(processor->itemAttributes(4),
              QStringList({"Type\tKind", "baseType\t-1", "Where\tMyApp.app/Contents/MacOS/", "Processors\tx86_64, ARM64",
                           "status\tUnknown (1)", "nestedDepth\t4", "bundleID\t1", "File list\tnote", "9\tTrue",
                           "\tcombined", "\u26D4\uFE0F Codesign\tsign it"}));
    EXPECT_EQ(processor->itemAttributes(5).mid(4, 4),
              QStringList({"status\tTo be Deleted", "nestedDepth\t", "bundleID\t1", "invisible\tYES"}));
    EXPECT_EQ(processor->itemAttributes(-1), QStringList({"Note\tThis item doesn't exist"}));
    EXPECT_TRUE(processor->itemAttributes(99).isEmpty());

    EXPECT_EQ(halvaneProcessor::triValueIcon(0), "\u274C");
    EXPECT_EQ(halvaneProcessor::triValueIcon(1), "\u2611\uFE0F");
    EXPECT_EQ(halvaneProcessor::triValueIcon(2), "\u2705");
    EXPECT_EQ(halvaneProcessor::triValueIcon(3), "");
    EXPECT_EQ(halvaneProcessor::triValueIcon(-1), "");
}

TEST_F(ScanReports, MessagesOfOnePathFullOrRelative)
{
    processor->scanLogAppend(32, "first", "MyApp.app/Contents/MacOS/tool", 4);
    processor->scanLogAppend(64, "second", "MyApp.app/Contents/MacOS/tool", 4);
    processor->scanLogAppend(32, "root", "MyApp.app", 1);
    EXPECT_EQ(processor->itemLookupInfo("MyApp.app/Contents/MacOS/tool"), "first\nsecond");
    EXPECT_EQ(processor->itemLookupInfo("/tmp/x/MyApp.app/Contents/MacOS/tool"), "first\nsecond");
    EXPECT_EQ(processor->itemLookupInfo("MyApp.app"), "root");
    EXPECT_EQ(processor->itemLookupInfo("MyApp.app/Contents/"), "");
}

TEST_F(ScanReports, FileListShowsNotesAndUnclaimedFolders)
{
    processor->itemAttributeAdd(1, 7, "Bundle");
    processor->itemAttributeAdd(4, 7, "one");
    processor->itemAttributeAdd(4, 7, "two");
    processor->itemAttributeAdd(2, 7, "contents");
    processor->itemAttributeAdd(3, 9, true);
    EXPECT_EQ(processor->itemsToDisplayInFiles(),
              QStringList({"MyApp.app\t1\t3\tBundle\t0", "MyApp.app/Contents\t2\t1\tcontents\t0",
                           "/MacOS/tool\t4\t-1\tx86_64, ARM64\t0", "/MacOS/tool\t4\t-1\tx86_64, ARM64\t0",
                           "/Resources\t3\t1\tTrue\t0"}));
}

} // namespace
} // namespace kxtest
