// The display of the check records and the result row, in a shown window with
// a real window log, busy counter and bus: the names the log shows, levels and
// status icons, the moves of reporting rows, the help entry, the busy task,
// records it cannot apply; the row's layout (28/48 points, message tops, the
// rewrap at 378 points, the title beside Help), ampersands, level icons, and
// a right click on a label opening the menu of the views behind it once.
#include "tests/app/pages/PageStackFixture.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/channels/channelDisplayInfo.h"
#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/menus/MenuItem.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

namespace kxtest {
namespace {

// The document window as the display reaches it: it starts a user task on
// the busy counter when the thread says it begins.
class WindowDouble : public twNotificationListener {
public:
    explicit WindowDouble(taskProgress* busy) : m_busy(busy) {}
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        // Only the notice of this name counts, and only when a checking thread sent it; other
        // traffic on the bus leaves the counter as it is. The text is kept so that a test can
        // compare it, then passed on to the counter.
        if (name == kx4CheckingThread::kItemIsBusy && sender.toObject<kx4CheckingThread>()) {
            notices << value.toString();
            m_busy->userTaskAddWithCompletionNotification(value.toString());
        }
    }
    QStringList notices;

private:
    taskProgress* m_busy;
};

// A thread that is never started: the test hands it records as the checking
// thread would post them.
class DisplayThread : public kx4CheckingThread {
public:
    // Calls the handler directly on the test's own thread, so a test decides which records arrive
    // together and in what order.
    void deliver(const QList<kx::Dictionary>& records) { Event_UserInterfaceUpdate(records); }
};

// A row that counts the heights it asks its stack view for.
class CountingRow : public checkingRow {
public:
    using checkingRow::setHeight;
    // The using line above keeps the base's other overloads of this name visible, which the
    // override would hide. Each request is counted before it is passed on, so the row still
    // changes its height as usual.
    void setHeight(double height, bool animate) override
    {
        ++heightRequests;
        checkingRow::setHeight(height, animate);
    }
    // Appending messages raises this too, so a test compares the count before and after one call
    // instead of expecting a fixed total.
    int heightRequests = 0;
};

// Stock pictures, some made anew on every call, compared by what they draw.
bool sameImage(kx::ns::Object* a, kx::ns::Object* b)
{
    // With a null on either side the answer is true only when both are null. The level tables rely
    // on this to check that an icon has no picture.
    if (!a || !b)
        return a == b;
    const auto* left = dynamic_cast<const kx::ui::appkit::NSImage*>(a);
    const auto* right = dynamic_cast<const kx::ui::appkit::NSImage*>(b);
    // Two NSImages are equal when their rendered results are, even if they are different objects.
    // Anything that is not an NSImage falls back to being the same object.
    return left && right ? left->rendered() == right->rendered() : a == b;
}

kx::Dictionary record(std::initializer_list<std::pair<QString, kx::Variant>> pairs)
{
    kx::Dictionary made;
    for (const auto& [key, value] : pairs)
        made.setValue(key, value);
    return made;
}

// The row travels as a weak reference, so a select record does not keep it alive. The row must
// still exist when the record is built, since its guard is locked here.
kx::Dictionary select(checkingRow* row)
{
    return record({{"select", kx::Variant::fromGuardedObject(
                                  std::weak_ptr<checkingRow>(std::static_pointer_cast<checkingRow>(row->guard().lock())))}});
}

// With the default function the log shows the label "Tools", as the part up to and including
// "check" is dropped. Level and text matter to the tests; the time is a fixed filler.
kx::Dictionary finding(const QString& text, qint64 level, const QString& function = "kx4CheckingThread.checkTools")
{
    return record({{"error", text}, {"errorLevel", level}, {"function", function}, {"time", 12.0}});
}

class CheckDisplayTest : public PageStackTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the window and the view used below come from it.
        PageStackTest::SetUp();
        window->setWidth(600);
        // Rows at their design width of 578 points inside the view's border.
        view->setWidth(580);
        // The window takes the counter over and the fixture keeps a plain pointer, which is good
        // only as long as the window lives.
        busy = window->addControl(std::make_unique<taskProgress>());
        log = std::make_shared<windowLog>();
        listener = std::make_shared<WindowDouble>(busy);
        document = kestrixDocument::create();
        thread = std::make_shared<DisplayThread>();
        kx4CheckingWindow link;
        link.listener = twNotificationCenter::ListenerReference::to(listener);
        link.lifetime = std::static_pointer_cast<kx::ui::Window>(window->guard().lock());
        link.busyIndicator = busy;
        link.log = log;
        link.document = document;
        // This call hands the link to the thread, so every field is filled in before it.
        thread->scriptEditor(link);
        // The sink captures the fixture itself and is held outside it, so TearDown has to take it
        // away again.
        kx::SystemLog::setSink([this](const QString& line) { systemLog << line; });
    }
    void TearDown() override
    {
        // Both hooks outlive a single test. The sink refers to this fixture and the help handler
        // to a local list of the test that set it, so they are cleared before the base tears down
        // the window.
        kx::SystemLog::setSink({});
        WindowRegistry::instance().helpViewer.showPage = nullptr;
        PageStackTest::TearDown();
    }

    // The row type is a parameter so that a test can put in a CountingRow. The title is made from
    // the identifier, "Tools" giving "Tools title", and the layout is settled before the row is
    // returned, so its geometry can be read at once.
    template <typename Row = checkingRow>
    Row* addRow(const QString& identifier, const QString& help = "troubleshooting/issuesTools.html",
                kx::ns::Object* picture = nullptr)
    {
        auto* row = new Row();
        view->append(row, false);
        row->configure(identifier, identifier + " title", picture, help);
        settle();
        return row;
    }
    void deliver(const QList<kx::Dictionary>& records)
    {
        // A short wait for what the records set off. Tests that read the order or the height after
        // a move or an append wait longer themselves.
        thread->deliver(records);
        run(50);
    }
    QStringList order() const
    {
        QStringList identifiers;
        // The cast is unchecked, so the view may hold nothing but checking rows; addRow is what
        // fills it in these tests.
        for (TWStackViewItem* row : view->items)
            identifiers << static_cast<checkingRow*>(row)->identifier;
        return identifiers;
    }

    taskProgress* busy = nullptr;
    std::shared_ptr<windowLog> log;
    std::shared_ptr<WindowDouble> listener;
    std::shared_ptr<kestrixDocument> document;
    std::shared_ptr<DisplayThread> thread;
    // Lines the display sends to the system log, as opposed to the window log; the tests look here
    // for records that were skipped.
    QStringList systemLog;
};

// ---- the display --------------------------------------------------------------

TEST_F(CheckDisplayTest, TheLogShowsShortCheckNames)
{
    struct Case {
        QString function, label;
    };
    // The prefix "kx4CheckingThread." goes, and a following "check" goes with it, in any letter
    // case. "kx4CheckingThread.check" therefore leaves an empty label, "kx4CheckingThread.Run"
    // leaves "Run", and a name without the dot stays whole.
    const QList<Case> cases = {
        {"kx4CheckingThread.checkBundleStructure", "BundleStructure"},
        {"kx4CheckingThread.assembleHVL", "assembleHVL"},
        {"kx4CheckingThread.checkToolsCompleted", "ToolsCompleted"},
        {"kx4CheckingThread.Run", "Run"},
        {"kx4CheckingThread.check", ""},
        {"KX4CHECKINGTHREAD.CHECKInfoPlist", "InfoPlist"},
        {"kx4checkingThread", "kx4checkingThread"},
        // Longer than the column: still found by "<label>:".
        {"kx4CheckingThread.checkInfoPlist_exportedUTIs", "InfoPlist_exportedUTIs"},
        {"kx4CheckingThread.checkEntitlementWithProfile", "EntitlementWithProfile"},
        {"kx4CheckingThread.checkExecutablesRequiringEntitlements", "ExecutablesRequiringEntitlements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function.toStdString());
        deliver({record({{"log", "a line"}, {"function", c.function}, {"time", 125.0}})});
        ASSERT_FALSE(log->data.isEmpty());
        // The expected line is built with the log's own column helpers, so this pins the order of
        // the columns and the tabs between them, not their widths. The check after it makes sure
        // the label is not cut short before its colon.
        EXPECT_EQ(log->data.last(), windowLog::timeColumn(125) + "\t" + windowLog::labelColumn(c.label) + "\ta line");
        EXPECT_TRUE(log->data.last().contains("\t" + c.label + ":")) << log->data.last().toStdString();
    }
}

TEST_F(CheckDisplayTest, ARunShowsItsRowsFromStartToFinished)
{
    auto* tools = addRow("Tools");
    auto* packing = addRow("packin");
    // Zeroed so that the 1 after the start and the 0 after the finish are exact counts, whatever
    // the window did before.
    busy->userTasks = 0;
    // The start record makes the thread post its busy notice, WindowDouble hears it and adds the
    // user task, so both ends of that path are checked below.
    deliver({record({{"start", qint64(1)}})});
    run(10);
    EXPECT_EQ(listener->notices, QStringList{"Checking \"\""}) << "no source application: an empty name";
    EXPECT_EQ(busy->userTasks, 1);

    // Selecting makes the row current and shows its wheel. The status icon stays parked at -59;
    // being 16 wide it ends at -43, outside the row.
    deliver({select(tools)});
    EXPECT_TRUE(tools->pWheel()->visible());
    EXPECT_EQ(tools->statusIcon()->left(), -59) << "the first select ends no row";
    // Level 5 comes before level 4 and the row must still hold 5 afterwards: a milder finding does
    // not lower the level, and neither does a new title.
    deliver({finding("Xcode missing", 5), finding("Old tools", 4),
             record({{"updateTitle", "Xcode version: 15"}, {"function", "kx4CheckingThread.checkToolsCompleted"},
                     {"time", 3.0}})});
    EXPECT_EQ(tools->errorLevel, 5);
    EXPECT_EQ(tools->itemName()->text(), "Xcode version: 15");

    // Selecting the next row is what ends the one before: its wheel goes and its status icon moves
    // in, showing the picture for level 5.
    deliver({select(packing)});
    EXPECT_FALSE(tools->pWheel()->visible());
    EXPECT_EQ(tools->statusIcon()->frame(), QRect(10, 6, 16, 16));
    EXPECT_TRUE(sameImage(tools->statusIcon()->NSImage(), icons::stop()));
    // The first message has no level and so no icon. The second carries level 2 but came as a
    // passed check, so it gets the green mark and must not raise the row's level, which is still 0
    // at the end.
    deliver({record({{"append", "plain"}, {"function", "f"}, {"time", 1.0}}),
             record({{"appendWithCheck", "passed"}, {"errorLevel", qint64(2)}, {"function", "f"}, {"time", 1.0}})});
    EXPECT_TRUE(sameImage(packing->detailIcon(1)->NSImage(), icons::checkmarkGreen())) << "always shown as passed";
    EXPECT_FALSE(packing->detailIcon(0)->visible());

    // No further select follows the last row, so this record has to end it, and it also takes the
    // user task off the counter, from 1 back to 0.
    deliver({record({{"finished", kx::Variant()}})});
    EXPECT_EQ(packing->errorLevel, 0);
    EXPECT_TRUE(sameImage(packing->statusIcon()->NSImage(), icons::checkmarkGreen()));
    EXPECT_FALSE(packing->pWheel()->visible());
    EXPECT_EQ(busy->userTasks, 0);
    EXPECT_EQ(thread->currentElement(), packing) << "kept after the run";
    EXPECT_TRUE(log->allData().contains("Xcode missing")) << log->allData().toStdString();
    EXPECT_TRUE(log->allData().contains("passed"));
}

TEST_F(CheckDisplayTest, FinishedEndsARowThatReportedNothing)
{
    auto* row = addRow("symLinks");
    // Both records arrive in one delivery, with no message between them; the row's level is still
    // 0, which shows as passed.
    deliver({select(row), record({{"finished", kx::Variant()}})});
    EXPECT_TRUE(sameImage(row->statusIcon()->NSImage(), icons::checkmarkGreen()));
    EXPECT_FALSE(row->pWheel()->visible());
}

TEST_F(CheckDisplayTest, ReportingRowsMoveToTheSecondPlace)
{
    struct Case {
        const char* name;
        QStringList reporting;
        QStringList order;
    };
    // In the last case c reports first and gives a, c, b, d; then d takes the second place and
    // pushes c down, giving a, d, c, b.
    const QList<Case> cases = {
        {"the first row moves below the second", {"a"}, {"b", "a", "c", "d"}},
        {"the second row stays", {"b"}, {"a", "b", "c", "d"}},
        {"the later reporter ends second", {"c", "d"}, {"a", "d", "c", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the case before have to go, since the same four identifiers are added again
        // and are looked up by name.
        view->deleteAllItems();
        settle();
        for (const char* identifier : {"a", "b", "c", "d"})
            addRow(identifier);
        // The row is looked up afresh for each report, because an earlier report may have moved
        // it.
        for (const QString& identifier : c.reporting) {
            checkingRow* row = nullptr;
            for (TWStackViewItem* item : view->items)
                if (static_cast<checkingRow*>(item)->identifier == identifier)
                    row = static_cast<checkingRow*>(item);
            deliver({select(row), finding("found", 1)});
        }
        // The moves need longer than a delivery waits, so the order is read only after this.
        run(500);
        EXPECT_EQ(order(), c.order);
    }
}

TEST_F(CheckDisplayTest, AnErrorOffersHelpOrLogsThatThereIsNone)
{
    auto* withHelp = addRow("codesigning", "troubleshooting/issuesCertificates.html");
    auto* withoutHelp = addRow("", "");
    // A finding on a row with a help page brings up the Help button, and the title is held to 405
    // points beside it.
    deliver({select(withHelp), finding("No identity", 4)});
    EXPECT_TRUE(withHelp->helpButton()->visible());
    EXPECT_EQ(withHelp->itemName()->width(), 405);
    EXPECT_FALSE(log->allData().contains("has no help identifier set"));

    deliver({select(withoutHelp), finding("Unreachable", 5)});
    EXPECT_FALSE(withoutHelp->helpButton()->visible());
    EXPECT_TRUE(log->data.last().endsWith("\t has no help identifier set")) << log->data.last().toStdString();

    // The Help button opens the row's page.
    QStringList shown;
    // Takes the place of the help viewer, so that a push records the page asked for instead of
    // showing it.
    WindowRegistry::instance().helpViewer.showPage = [&shown](const QString& page) { shown << page; };
    withHelp->helpButton()->Push();
    EXPECT_EQ(shown, QStringList{"troubleshooting/issuesCertificates.html"});
}

TEST_F(CheckDisplayTest, KindKeysMatchInAnyCaseAndOtherKeysChangeNothing)
{
    auto* row = addRow("Tools");
    // The kind keys "SELECT" and "Error" and the level key "errorlevel" are spelled unlike
    // elsewhere in these tests, and an unknown key rides along. Level 3 and its icon show that the
    // level was read too.
    deliver({record({{"SELECT", kx::Variant::fromGuardedObject(std::weak_ptr<checkingRow>(
                                    std::static_pointer_cast<checkingRow>(row->guard().lock())))}}),
             record({{"time", 4.0}, {"Error", "upper"}, {"errorlevel", qint64(3)}, {"function", "f"}, {"other", 1}})});
    EXPECT_EQ(row->errorLevel, 3);
    EXPECT_EQ(row->details(0)->text(), "upper");
    EXPECT_TRUE(sameImage(row->detailIcon(0)->NSImage(), icons::notarization()));
}

TEST_F(CheckDisplayTest, RecordsItCannotApplyAreSkippedAndTheRestStillApply)
{
    auto* row = addRow("Tools");
    // The row is in the view but was never selected, so the finding has nowhere to go and leaves
    // one line in the system log.
    deliver({finding("before any row", 5)});
    EXPECT_EQ(systemLog.size(), 1);
    // The skipped record must not block the ones after it: once a row is selected, findings apply
    // again.
    deliver({select(row), finding("applies", 4)});
    EXPECT_EQ(row->errorLevel, 4);

    // A row its list has let go of is no longer current.
    view->remove(row, true);
    deliver({finding("after removal", 5)});
    EXPECT_TRUE(systemLog.last().contains("no row is current")) << systemLog.last().toStdString();
    EXPECT_EQ(thread->currentElement(), nullptr);

    // Once the window has gone nothing is applied.
    const int logged = int(log->data.size());
    window->Close();
    window.reset();
    QApplication::processEvents();
    // The busy counter belonged to the window, so even "finished", which would otherwise take a
    // task off it, must be dropped here.
    thread->deliver({record({{"log", "late"}, {"function", "f"}, {"time", 1.0}}), record({{"finished", kx::Variant()}})});
    EXPECT_EQ(int(log->data.size()), logged);
    EXPECT_TRUE(systemLog.last().contains("the window has gone"));
}

// ---- the row --------------------------------------------------------------------

TEST_F(CheckDisplayTest, RowLayoutFollowsItsMessages)
{
    auto* row = addRow<CountingRow>("Tools");
    EXPECT_EQ(row->height(), 28);
    EXPECT_EQ(row->statusIcon()->left() + row->statusIcon()->width(), -43) << "outside the row";
    EXPECT_FALSE(row->pWheel()->visible());
    // Counted before the first message, to tell a reused line from newly made controls.
    const size_t controls = row->controls().size();

    row->appendMessage("One line", FindingLevel::note);
    run(500);
    EXPECT_EQ(row->controls().size(), controls) << "the first message uses the layout's line";
    EXPECT_EQ(row->details(0)->top(), 30);
    EXPECT_EQ(row->detailIcon(0)->top(), 31);
    // One line of the small system font (14 points on the reference system).
    const int line = row->details(0)->height();
    EXPECT_EQ(line, int(Tarnkit::contentHeight(*row->details(0))));
    // The first line starts at 30 and 4 points follow it. With a line of 14 points that makes 30 +
    // 14 + 4 = 48.
    EXPECT_EQ(row->height(), 30 + line + 4);

    const int requests = row->heightRequests;
    row->updateSize();
    EXPECT_EQ(row->heightRequests, requests) << "an equal height asks for nothing";

    row->appendMessage(QString("A long message that wraps when the row is narrow. ").repeated(3), FindingLevel::stop);
    run(500);
    // Each message after the first adds two controls, its text and its icon.
    EXPECT_EQ(row->controls().size(), controls + 2);
    EXPECT_EQ(row->details(1)->index(), 1);
    EXPECT_EQ(row->details(1)->top(), 30 + line + 4);
    EXPECT_EQ(row->detailIcon(1)->top(), row->details(1)->top() + 1);
    const int wide = row->details(1)->height();
    EXPECT_EQ(row->height(), 30 + line + 4 + wide + 4);

    // The view's border: a row is that much narrower than its view.
    view->setWidth(378 + (view->width() - row->width()));
    run(500);
    ASSERT_EQ(row->width(), 378);
    EXPECT_EQ(row->details(0)->width(), 300);
    EXPECT_EQ(row->details(1)->width(), 300);
    EXPECT_GT(row->details(1)->height(), wide) << "rewrapped to more lines";
    // The same value of line is used for the first message, so the short text must stay on one
    // line at 300 points while the long one grows.
    EXPECT_EQ(row->height(), 30 + line + 4 + row->details(1)->height() + 4);
}

// A row of a large bundle's findings: every line where the layout puts it,
// every line and its icon the one a click at its place reaches, the title
// and Help button still above the lines, and a picture of the whole row.
TEST_F(CheckDisplayTest, AManyLinedRowKeepsEveryLineInPlaceAndWithinReach)
{
    auto* row = addRow("executables");
    // Four shapes of text, so that heights differ from line to line: a short one, one long enough
    // to wrap with an ampersand in it, one with a tab and one with a line break.
    const QStringList texts = {
        "Contents/Frameworks/Library %1.framework has no valid signature",
        "Contents/MacOS/Helper %1 needs the hardened runtime & a secure timestamp to pass notarization, so it has "
        "to be signed again with both",
        "Line %1 with\ta tab",
        "Line %1 of two\nthe second line",
    };
    constexpr int kLines = 150;
    for (int i = 0; i < kLines; ++i)
        row->appendMessage(texts[i % texts.size()].arg(i), FindingLevel(i % 9 - 1));
    row->showHelpButton();
    settle();

    QWidget* rowView = row->widget();
    // Holds the top expected for the line at hand. It grows by each label's real height plus 4, so
    // one misplaced or wrongly measured line is noticed at its own index.
    int y = 30;
    for (int i = 0; i < kLines; ++i) {
        SCOPED_TRACE(i);
        auto* label = row->details(i);
        ASSERT_TRUE(label && label->widget());
        EXPECT_EQ(label->index(), i);
        EXPECT_EQ(label->top(), y);
        EXPECT_EQ(label->height(), int(Tarnkit::contentHeight(*label)));
        EXPECT_EQ(row->detailIcon(i)->top(), y + 1);
        // childAt gives the topmost child at a point, so a neighbour or a control lying over this
        // label would be found instead of it.
        const QPoint inLabel = label->widget()->mapTo(rowView, QPoint(4, label->height() / 2));
        EXPECT_EQ(rowView->childAt(inLabel), label->widget());
        // Hidden icons are left out, since childAt passes over hidden widgets.
        if (row->detailIcon(i)->visible()) {
            QWidget* icon = row->detailIcon(i)->widget();
            EXPECT_EQ(rowView->childAt(icon->mapTo(rowView, QPoint(6, 6))), icon);
        }
        y += label->height() + 4;
    }
    // After the loop this is the bottom of the last line plus its gap of 4, which is the row's
    // full height.
    EXPECT_EQ(row->height(), y);
    QWidget* help = row->helpButton()->widget();
    QWidget* atHelp = rowView->childAt(help->mapTo(rowView, QPoint(40, 9)));
    // The point may fall on a widget inside the button, so a child of it counts as reaching the
    // button.
    EXPECT_TRUE(atHelp == help || help->isAncestorOf(atHelp));
    EXPECT_EQ(rowView->childAt(row->itemName()->widget()->mapTo(rowView, QPoint(4, 10))), row->itemName()->widget());

    const QImage picture = screenshot(rowView, "check-row-many-lines");
    EXPECT_TRUE(hasContent(picture));
}

// A press on a message far down a long row selects its text, as on the first.
TEST_F(CheckDisplayTest, AnyMessageOfALongRowCanBeSelected)
{
    auto* row = addRow("executables");
    for (int i = 0; i < 100; ++i)
        row->appendMessage(QString("Message number %1 to select").arg(i), FindingLevel::note);
    settle();
    auto* label = row->details(90);
    auto* shown = qobject_cast<QLabel*>(label->widget());
    ASSERT_TRUE(shown);
    // The drag stays at one height and goes from 2 to 80 points across, so it runs along the first
    // line of the text.
    QTest::mousePress(shown, Qt::LeftButton, Qt::NoModifier, QPoint(2, 5));
    QTest::mouseMove(shown, QPoint(80, 5));
    QTest::mouseRelease(shown, Qt::LeftButton, Qt::NoModifier, QPoint(80, 5));
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(shown->hasSelectedText());
    EXPECT_TRUE(label->selectable());
}

TEST_F(CheckDisplayTest, MessageAndStatusIconsByLevel)
{
    // Makers, not pictures: a picture made anew on each call lives only
    // until the loop comes round.
    using Maker = kx::ns::Object* (*)();
    const Maker none = nullptr;
    struct Case {
        qint64 level;
        Maker message;
        Maker status;   // none: the status icon keeps its image
    };
    // Message and status differ at two levels: 0 shows no message icon but a green status, while 6
    // shows a green message icon and leaves the status picture alone.
    const QList<Case> cases = {
        {-1, none, none},
        {0, none, icons::checkmarkGreen},
        {1, icons::note, icons::note},
        {2, channelDisplayInfo::appStoreChannelIcon, channelDisplayInfo::appStoreChannelIcon},
        {3, icons::notarization, icons::notarization},
        {4, icons::caution, icons::caution},
        {5, icons::stop, icons::stop},
        {6, icons::checkmarkGreen, none},
        {7, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A new row for each level, because "keeps its image" can be checked against null only
        // while the status icon has never had a picture.
        auto* row = addRow("Tools");
        row->appendMessage("message", FindingLevel(c.level));
        EXPECT_EQ(row->detailIcon(0)->visible(), c.message != nullptr);
        EXPECT_TRUE(sameImage(row->detailIcon(0)->NSImage(), c.message ? c.message() : nullptr));
        // Nothing selected this row, so the wheel is shown by hand; otherwise finding it hidden
        // afterwards would prove nothing.
        row->pWheel()->setVisible(true);
        // Set directly, so the status picture is tested from the level alone and not from what
        // appending a message does to it.
        row->errorLevel = c.level;
        row->showStatusIcon();
        EXPECT_FALSE(row->pWheel()->visible());
        EXPECT_EQ(row->statusIcon()->frame(), QRect(10, 6, 16, 16));
        EXPECT_TRUE(sameImage(row->statusIcon()->NSImage(), c.status ? c.status() : nullptr));
    }
}

TEST_F(CheckDisplayTest, AmpersandsShowOnceAndTheStatusIconIsNeverEnlarged)
{
    auto* row = addRow("Tools");
    row->appendMessage("Notarization & Apple's malware checking", FindingLevel::none);
    // The control's text holds the ampersand doubled, while the label on screen, checked below,
    // has it once.
    EXPECT_EQ(row->details(0)->text(), "Notarization && Apple's malware checking");
    auto* shown = qobject_cast<QLabel*>(row->details(0)->widget());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "Notarization & Apple's malware checking");

    // The values are asked of the native image views, so they show the scaling those views really
    // use; the status icon and the row's picture must differ.
    EXPECT_EQ(kx::ns::sendMessage(row->statusIcon()->handle(), "imageScaling").toInt(), 0);
    EXPECT_EQ(kx::ns::sendMessage(row->icon()->handle(), "imageScaling").toInt(), 3);
}

TEST_F(CheckDisplayTest, AContextualClickOnALabelOpensTheMenuBehindItOnce)
{
    auto* row = addRow("Tools");
    row->appendMessage("A message to select", FindingLevel::none);
    // And a line far down the row, where the view scrolls to.
    for (int i = 1; i <= 70; ++i)
        row->appendMessage(QString("Message %1").arg(i), FindingLevel::note);
    settle();
    int constructed = 0;
    // Attached to the row and not to its labels, so a count of 1 means the click on a label
    // reached the view behind it, and only once. The added entry gives the menu something to show.
    row->ConstructContextualMenu.attach([&constructed](kx::ui::Control&, kx::ui::MenuItem& base, int, int) {
        ++constructed;
        base.append("Clear Results");
        return true;
    });
    QWindow* native = window->widget()->windowHandle();
    ASSERT_TRUE(native);
    struct Case {
        const char* name;
        kx::ui::Control* label;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int menus;
        bool scrolled = false;
    };
    // On macOS Qt reports the Control key as MetaModifier, hence the third case. Message 70 is the
    // last of 71, and plain clicks must open nothing at either end of the row.
    const QList<Case> cases = {
        {"right click on the title", row->itemName(), Qt::RightButton, Qt::NoModifier, 1},
        {"right click on a message", row->details(0), Qt::RightButton, Qt::NoModifier, 1},
        {"control-click on a message", row->details(0), Qt::LeftButton, Qt::MetaModifier, 1},
        {"plain click on a message", row->details(0), Qt::LeftButton, Qt::NoModifier, 0},
        {"right click on a later message", row->details(70), Qt::RightButton, Qt::NoModifier, 1, true},
        {"plain click on a later message", row->details(70), Qt::LeftButton, Qt::NoModifier, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scrolls until the late message lies 100 points below the top of the view; the other
        // cases go back to 0, where the title and the first message are in sight.
        view->setScrollPosition(c.scrolled ? row->details(70)->top() - 100 : 0);
        settle();
        interaction().clear();
        constructed = 0;
        // An answer is prepared only where a menu is due, so one that opens unasked is left
        // without an answer and shows up in the counts below.
        if (c.menus)
            interaction().dismissMenu();
        QWidget* label = c.label->widget();
        // Worked out after scrolling and settling, since the label's place in the window depends
        // on both. The events go to the native window, so Qt itself has to find the widget under
        // the point, as with a real click.
        const QPoint at = label->mapTo(window->widget()->window(), QPoint(5, 5));
        QTest::mousePress(native, c.button, c.modifiers, at);
        QTest::mouseRelease(native, c.button, c.modifiers, at);
        settle();
        EXPECT_EQ(constructed, c.menus);
        int menus = 0;
        for (const auto& question : interaction().questions())
            menus += question.kind == ScriptedInteraction::Question::Kind::ContextMenu;
        EXPECT_EQ(menus, c.menus);
        EXPECT_EQ(interaction().unanswered(), 0);
    }
}

// ---- a picture ----------------------------------------------------------------

TEST_F(CheckDisplayTest, CheckListRenders)
{
    window->setHeight(560);
    view->setHeight(540);
    settle();
    // This row is never selected, so the picture also has one in its state before any check.
    auto* configured = addRow("configured", "", icons::infoIcon());
    auto* finished = addRow("Tools", "troubleshooting/issuesTools.html", AppKit::NSImageForFileType("app"));
    auto* levels = addRow("codesigning", "troubleshooting/issuesCertificates.html", AppKit::NSImageForFileType("plist"));
    auto* checking = addRow("executables", "", AppKit::NSImageForFileType("com.apple.mach-o-binary"));
    (void)configured;
    deliver({record({{"start", qint64(1)}}), select(finished),
             record({{"appendWithCheck", "Xcode 15.0 (15A240d) is selected"}, {"function", "f"}, {"time", 1.0}}),
             record({{"finished", kx::Variant()}})});
    // One message for each level from 1 to 5, then one without an icon and one passed, so the
    // picture has each kind of line in a single row.
    deliver({select(levels), finding("A note about the channel", 1), finding("Needed for the App Store", 2),
             finding("May make notarization fail", 3), finding("A caution & a warning", 4),
             finding("No signing identity is chosen; choose one in the header", 5),
             record({{"append", "A message without a level"}, {"function", "f"}, {"time", 1.0}}),
             record({{"appendWithCheck", "Passed"}, {"function", "f"}, {"time", 1.0}})});
    // Ends the row with the levels and leaves this one current; no "finished" follows, so its
    // wheel is still showing in the picture.
    deliver({select(checking)});
    levels->showStatusIcon();
    // Rows that reported are moved, so the picture waits until they have come to rest.
    run(600);
    settle();
    const QImage picture = screenshot(window->widget(), "check-list-levels");
    EXPECT_TRUE(hasContent(picture));
}

} // namespace
} // namespace kxtest
