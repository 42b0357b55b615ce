// Marking items for deletion and ignore, and the document's overrides on top
// of the scanned rows.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/App.h"
#include "helper/checks/ItemMarks.h"
#include "helper/checks/OverridesApply.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneProcessor.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

using namespace kxtest::checks;
using kxhelper::checks::ItemMarks;
using kxhelper::checks::OverridesApply;

namespace {

// Scans one fixed tree and then changes its rows through ItemMarks and OverridesApply, reading
// back action, reason, entitlements and log entries. Both classes work on the same files table, so
// the order of calls within a test decides the result: a later mark meets rows that an earlier one
// has already changed. In the rows read here, action 8 stands for a deletion, 7 for an ignored
// item, 2 for one to be signed and 0 for one without a decision. Overrides are keyed by paths
// inside the bundle, marks by paths that begin with the bundle's name.
class MarksOverridesTest : public kxtest::SandboxTest {
protected:
    // The names come in pairs that a careless path match would confuse: Tool.bundle is a prefix of
    // Tool.bundle.old, and _x read as an SQL LIKE pattern also matches Xx.
    std::shared_ptr<halvaneProcessor> scanTree()
    {
        const LayoutBuilder b(sandbox().path(QStringLiteral("MyApp.app")));
        b.bundle(QString(), QStringLiteral("MyApp"));
        b.bundle(QStringLiteral("Contents/PlugIns/Tool.bundle"), QStringLiteral("Tool"));
        b.file(QStringLiteral("Contents/PlugIns/Tool.bundle/Contents/Resources/a.txt"));
        b.file(QStringLiteral("Contents/PlugIns/Tool.bundle.old/b.txt"));
        b.file(QStringLiteral("Contents/Resources/_x/c.txt"));
        b.file(QStringLiteral("Contents/Resources/Xx/d.txt"));
        b.machO(QStringLiteral("Contents/MacOS/tool"));
        return scanned(b.root());
    }
};

const QString A = QStringLiteral("MyApp.app/Contents");

TEST_F(MarksOverridesTest, DeletionMarksTheSubtreeOnly)
{
    auto hv = scanTree();
    hv->run.options.listCodeSigning = true;
    const QString tool = A + "/PlugIns/Tool.bundle";
    // The path selects the rows below the item, while the id names the item's own row and goes
    // into the log entry.
    ItemMarks(*hv).itemMarkForDeletion(tool, row(*hv, tool).id, QStringLiteral("first"));

    EXPECT_EQ(row(*hv, tool).action, 8);
    EXPECT_EQ(row(*hv, tool + "/Contents/Resources/a.txt").actionValue, QStringLiteral("first"));
    EXPECT_EQ(row(*hv, tool + "/Contents/MacOS/Tool").action, 8);
    // The subtree match has to include the slash after the folder's name, otherwise this neighbour
    // would be deleted along with it.
    EXPECT_EQ(row(*hv, A + "/PlugIns/Tool.bundle.old/b.txt").action, 0);
    // The whole list is compared, so the mark must leave exactly one entry for the item and the
    // scan none.
    EXPECT_EQ(scanLogFor(*hv, tool), (QList<LogEntry>{{8, "first", tool, row(*hv, tool).id}}));
    EXPECT_TRUE(loggedLines().join('\n').contains(QStringLiteral("\"%1\" because first").arg(tool)));

    // A second mark replaces the item's reason; the rows below keep theirs.
    ItemMarks(*hv).itemMarkForDeletion(tool, row(*hv, tool).id, QStringLiteral("second"));
    EXPECT_EQ(row(*hv, tool).actionValue, QStringLiteral("second"));
    // Rows below that are already marked for deletion are passed over, so the reason given first
    // survives here.
    EXPECT_EQ(row(*hv, tool + "/Contents/Resources/a.txt").actionValue, QStringLiteral("first"));
    EXPECT_EQ(scanLogFor(*hv, tool).size(), 2);

    // An id without a row still leaves its entry.
    ItemMarks(*hv).itemMarkForDeletion(QStringLiteral("nowhere"), 9999, QStringLiteral("gone"));
    EXPECT_EQ(scanLogFor(*hv, QStringLiteral("nowhere")).size(), 1);
}

TEST_F(MarksOverridesTest, WildcardsInAPathMatchOnlyThemselves)
{
    auto hv = scanTree();
    // In SQL LIKE an underscore stands for one arbitrary character, so it has to be escaped or
    // compared literally for Xx to stay untouched.
    ItemMarks(*hv).itemMarkForIgnore(A + "/Resources/_x", QStringLiteral("why"));
    EXPECT_EQ(row(*hv, A + "/Resources/_x/c.txt").action, 7);
    EXPECT_EQ(row(*hv, A + "/Resources/Xx/d.txt").action, 0);
}

TEST_F(MarksOverridesTest, IgnoreOverridesDeletionBelowButKeepsEarlierIgnores)
{
    auto hv = scanTree();
    const QString tool = A + "/PlugIns/Tool.bundle";
    // This ignore has to come first: the test is about a wider ignore meeting rows that are
    // already ignored and rows that are to be deleted.
    ItemMarks(*hv).itemMarkForIgnore(tool + "/Contents/Resources", QStringLiteral("inner"));
    ItemMarks(*hv).itemMarkForDeletion(tool + "/Contents/MacOS", row(*hv, tool + "/Contents/MacOS").id,
                                       QStringLiteral("del"));
    // Counted after the deletion, which does write an entry, so that the later comparison covers
    // the outer ignore alone.
    const qsizetype before = scanLog(*hv).size();
    ItemMarks(*hv).itemMarkForIgnore(tool.toLower(), QStringLiteral("outer"));   // found ignoring case

    EXPECT_EQ(row(*hv, tool).action, 7);
    EXPECT_EQ(row(*hv, tool + "/Contents/MacOS/Tool").action, 7);
    // The deletion is replaced together with its reason, whereas a.txt, already at action 7, keeps
    // inner.
    EXPECT_EQ(row(*hv, tool + "/Contents/MacOS/Tool").actionValue, QStringLiteral("outer"));
    EXPECT_EQ(row(*hv, tool + "/Contents/Resources/a.txt").actionValue, QStringLiteral("inner"));
    EXPECT_EQ(scanLog(*hv).size(), before);   // an ignore mark logs nothing
}

TEST_F(MarksOverridesTest, OverridesActOnTheRowsInListOrder)
{
    auto hv = scanTree();
    const auto sign = [](const char* file) {
        return std::make_shared<halvaneOverride>(halvaneOverride::sign, QString::fromUtf8(file));
    };
    // The first two keys name the same file, since a leading slash and letter case do not matter,
    // and the later one wins. The remove must precede the sign inside Tool.bundle, because the
    // sign is meant to undo it for that one row. An empty key stands for the bundle itself, and
    // the reserved kind must change nothing.
    const halvaneOverrideList overrides{
        {QStringLiteral("Contents/MacOS/tool"), sign("_mainEntitlements")},
        {QStringLiteral("/contents/macos/TOOL"), sign("custom.entitlements")},
        {QStringLiteral("Contents/PlugIns/Tool.bundle"), std::make_shared<halvaneOverride>(halvaneOverride::remove, QString())},
        {QStringLiteral("Contents/PlugIns/Tool.bundle/Contents/MacOS/Tool"), sign("_inheritedEntitlements")},
        {QStringLiteral("Contents/Resources/_x"), std::make_shared<halvaneOverride>(halvaneOverride::ignore, QString())},
        {QStringLiteral("Contents/Resources/Xx"), std::make_shared<halvaneOverride>(halvaneOverride::reserved4, QString())},
        {QString(), sign("_mainEntitlements")},
    };
    EXPECT_EQ(OverridesApply(*hv).overridesApply(overrides), QStringLiteral("0:Overrides Applied"));

    const Row tool = row(*hv, A + "/MacOS/tool");
    EXPECT_EQ(tool.action, 2);
    EXPECT_EQ(tool.entitlements, QStringLiteral("custom.entitlements"));
    // The path MyApp.app/Contents/MacOS/tool has four parts.
    EXPECT_EQ(tool.nestedDepth, 4);
    EXPECT_EQ(row(*hv, A + "/PlugIns/Tool.bundle").action, 8);
    EXPECT_EQ(row(*hv, A + "/PlugIns/Tool.bundle").actionValue, QStringLiteral("Deleted by User"));
    // A sign override after a delete puts that row back; its neighbours stay deleted.
    EXPECT_EQ(row(*hv, A + "/PlugIns/Tool.bundle/Contents/MacOS/Tool").action, 2);
    EXPECT_EQ(row(*hv, A + "/PlugIns/Tool.bundle/Contents/Resources/a.txt").action, 8);
    EXPECT_EQ(row(*hv, A + "/Resources/_x/c.txt").actionValue, QStringLiteral("Ignored by User"));
    EXPECT_EQ(row(*hv, A + "/Resources/Xx").action, 0);
    EXPECT_EQ(row(*hv, QStringLiteral("MyApp.app")).entitlements, QStringLiteral("_mainEntitlements"));

    const QString log = loggedLines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Sign \"Contents/MacOS/tool\" with Main Entitlements")));
    // The log repeats the key as the document wrote it, not the path of the row that was found.
    EXPECT_TRUE(log.contains(QStringLiteral("Sign \"/contents/macos/TOOL\" with \"custom.entitlements\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Delete \"Contents/PlugIns/Tool.bundle\".")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ignore \"Contents/Resources/_x\".")));
    EXPECT_TRUE(log.contains(QStringLiteral("Sign \"\" with Main Entitlements")));
    // A kind that does nothing must not be announced either.
    EXPECT_FALSE(log.contains(QStringLiteral("Contents/Resources/Xx")));
}

TEST_F(MarksOverridesTest, UnknownItemIsAnErrorRecordFromTheGUIAndALogLineOtherwise)
{
    for (const bool fromIDE : {true, false}) {
        SCOPED_TRACE(fromIDE);
        auto hv = scanTree();
        hv->run.options.fromIDE = fromIDE;
        captureErrorRecords();
        // The log is shared by both rounds, so its earlier text is kept and cut off below to leave
        // the lines of this call.
        const QString before = App::instance().log->allData();
        // An item that is not found does not fail the step: the result text is the same as after a
        // full success.
        EXPECT_EQ(OverridesApply(*hv).overridesApply(
                      {{QStringLiteral("Contents/Nope"),
                        std::make_shared<halvaneOverride>(halvaneOverride::remove, QString())}}),
                  QStringLiteral("0:Overrides Applied"));
        const QString logged = App::instance().log->allData().mid(before.size());
        // Written as it stands in the JSON record, where each quote has a backslash before it; the
        // plain log line below has none.
        const QString message = QStringLiteral("Not found \\\"MyApp.app/Contents/Nope\\\".");
        if (fromIDE) {
            ASSERT_EQ(errorRecords().size(), 1);
            EXPECT_TRUE(errorRecords().first().contains(QStringLiteral("\"code\":-20")));
            EXPECT_TRUE(errorRecords().first().contains(message));
            EXPECT_TRUE(errorRecords().first().contains(QStringLiteral("troubleshooting/issuesModifyingBundle.html")));
            EXPECT_FALSE(logged.contains(QStringLiteral("override:")));
        } else {
            EXPECT_TRUE(errorRecords().isEmpty());
            EXPECT_TRUE(logged.contains(QStringLiteral("Not found \"MyApp.app/Contents/Nope\".")));
        }
    }
}

} // namespace
