// The file well: where the layout passes put every child (the host's
// 360 × 48 well, short and tall wells, the vertical form), the value and its
// labels, the date forms chosen by width, drops onto the well, dragging the
// shown file out, the action menu and the Control cursor (through a local
// event monitor for modifier changes), hover and focus, the answers to a
// preview panel, and a disabled well.
#include "app/controls/small/TWEventMonitor.h"
#include "app/controls/small/TWFileWell.h"
#include "app/controls/small/TWQLPreviewController.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/kernel/NativeEventMonitors.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/preview/PreviewPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

using kx::ui::CursorKind;
namespace QL = TWQLPreviewController;

// Counts the key presses of one key that reach a widget.
class KeyCounter : public QObject {
public:
    // The counter hooks itself onto the target as an event filter, so it sees each event before
    // the widget handles it. Qt drops the hook by itself when either of the two objects is
    // destroyed.
    KeyCounter(QWidget* target, int key) : m_key(key) { target->installEventFilter(this); }
    int presses = 0;

protected:
    // Returning false passes the event on, so counting never changes what the widget receives. A
    // press swallowed earlier, by a filter on the application for instance, doesn't get here and
    // isn't counted; that is how a test can tell whether a monitor lets keys through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key)
            ++presses;
        return false;
    }

private:
    int m_key;
};

// Fixture for tests that put one well in a hosted window and move time by hand. Googletest makes a
// new fixture object for each test, so the clock, the temporary directory and the sample file are
// fresh each time, while the Tarnkit flags, cursors and drag runner are process-wide and have to
// be put back.
class TWFileWellTest : public kxtest::HostedTest {
protected:
    // Runs once, before the first test of the suite. The empty sink drops whatever is logged while
    // the classes are patched, and the null sink afterwards ends that, so later messages aren't
    // lost.
    static void SetUpTestSuite()
    {
        // The program's start-up patches the preview classes before any well is made.
        kx::SystemLog::setSink([](const QString&) {});
        QL::hack();
        kx::SystemLog::setSink(nullptr);
    }
    // The old flag values are saved before the first ASSERT. If one of the assertions fails, the
    // test body is skipped but TearDown still runs, and it must have real values to restore.
    void SetUp() override
    {
        HostedTest::SetUp();
        RadoCanvasDelegates::init();
        // The systems the program runs on.
        m_mojave = std::exchange(Tarnkit::operatingSystemisAtLeastMojave, true);
        m_bigSur = std::exchange(Tarnkit::operatingSystemisAtLeastBigSur, true);
        ASSERT_TRUE(m_files.isValid());
        m_file = m_files.filePath(QStringLiteral("Support Request.zip"));
        QFile out(m_file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // 1200 bytes is 1.2 units of 1000 or 1.17 units of 1024, so the size label reads "1 KB" by
        // either way of counting.
        out.write(QByteArray(1200, 'x'));
        out.close();
        // A known date, set by the real tool.
        ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2021-07-30 12:41:00"), m_file}), 0);
    }
    // Undoes the process-wide settings that a test may have left behind. The drag runner matters
    // most: the tests install lambdas that capture their local variables by reference, and those
    // variables are gone once the test body has ended.
    void TearDown() override
    {
        kx::ui::Cursors::reset();
        kx::ui::DragItem::setRunner(nullptr);
        Tarnkit::animationDisabledForApplication(false);
        Tarnkit::operatingSystemisAtLeastMojave = m_mojave;
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        HostedTest::TearDown();
    }

    // The host's set-up: enabled once, with a background and an action button.
    TWFileWell* place(kx::ui::Window& win, int width = 360, int height = 48)
    {
        // The window takes ownership of the well. The returned pointer is only borrowed and is
        // good for as long as the window keeps its controls.
        auto* well = win.addControl(std::make_unique<TWFileWell>());
        well->setFrame(10, 10, width, height);
        well->enabled(true);
        well->hasBackground(true);
        well->hasActionButton(true);
        well->allowDragFrom = true;
        return well;
    }
    // Runs the pending layout pass.
    void settle() { clock.advanceMilliseconds(2); }

    // What the preview panel hears from the well's data source.
    static std::int64_t previewCount(const TWFileWell& well)
    {
        // Asks through the native handle with the panel's own message instead of calling the C++
        // object, so the bridge between the two is tested as well. An invalid QVariant also
        // converts to 0, so an expected 0 means more beside a case that answers 1.
        const QVariant panel = kx::ns::handleValue(kx::ns::Handle(QL::sharedPreviewPanel()));
        return kx::ns::sendMessage(kx::ns::Handle(well.QLDataObject()->dataSourceHandle()), "numberOfPreviewItemsInPreviewPanel:", {panel})
            .toLongLong();
    }
    static kx::ns::Url* previewItem(const TWFileWell& well, int index)
    {
        // The index is sent on as given, which lets a test ask for a position past the end. When
        // the answer holds no Url the result is null, so callers check it before they read the
        // path.
        const QVariant panel = kx::ns::handleValue(kx::ns::Handle(QL::sharedPreviewPanel()));
        const QVariant item = kx::ns::sendMessage(kx::ns::Handle(well.QLDataObject()->dataSourceHandle()),
                                                  "previewPanel:previewItemAtIndex:", {panel, index});
        return kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(item));
    }

    // The item is given the address of the data, so the tests keep the QMimeData in a local
    // variable declared before the item. The point (100, 20) lies inside the 360 × 48 well.
    static kx::ui::DragItem drag(const QMimeData& data) { return kx::ui::DragItem(&data, QPoint(100, 20)); }
    static std::unique_ptr<QMimeData> fileData(const QString& path)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    }

    // Layout passes and animations advance only when a test moves this clock. That makes it
    // possible to look at the state before a pass, between two passes, or in the middle of a fade.
    kx::ManualClock clock;
    bool m_mojave = false;
    bool m_bigSur = false;
    QTemporaryDir m_files;
    QString m_file;
};

// Lays out the same well with and without the pointer inside, since that decides whether the
// action button takes room from the name. The checks run 2 ms after the window opens, when passes
// still take effect at once, so frames and alpha already have their final values.
TEST_F(TWFileWellTest, HostWellLaysOutAsDesigned)
{
    struct Case {
        bool button;
        int nameWidth;
    };
    // With the button, the name runs from 52 to 320, which is 12 short of the button at 332.
    // Without it, the name runs on to 348, which is 12 short of the well's right edge at 360.
    for (const Case c : {Case{true, 268}, Case{false, 296}}) {
        SCOPED_TRACE(c.button);
        auto win = window(400, 100);
        TWFileWell* well = place(*win);
        win->Show();
        well->folderitemValue(kx::FileItem(m_file));
        if (c.button)
            well->Event_MouseEnter();
        settle();
        EXPECT_EQ(well->horizontalPadding(), 12);
        EXPECT_EQ(well->background()->frame(), QRect(0, 0, 360, 48));
        EXPECT_EQ(well->Canvas1()->frame(), QRect(0, 0, 360, 48));
        // The icon is centred in the height: (48 − 32) / 2 = 8. It ends at 12 + 32 = 44, and a gap
        // of 8 puts the labels at 52.
        EXPECT_EQ(well->fileIcon()->frame(), QRect(12, 8, 32, 32));
        EXPECT_EQ(well->fileNameLabel()->frame(), QRect(52, 6, c.nameWidth, 20));
        // A hidden button waits outside the well, at 360 + 12 = 372, so that it can slide in from
        // the right edge when it is shown.
        EXPECT_EQ(well->actionButton()->left(), c.button ? 332 : 372);
        EXPECT_EQ(well->actionButton()->top(), 8);
        EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->actionButton()), c.button ? 1.0 : 0.0);
        const kx::ui::Label* size = well->fileSizeLabel();
        const kx::ui::Label* date = well->fileModificationDateLabel();
        EXPECT_TRUE(size->visible());
        EXPECT_TRUE(date->visible());
        EXPECT_EQ(size->top(), 25);
        EXPECT_EQ(date->top(), 25);
        // The size label is held to the right padding, 360 − 12 = 348. The date takes what remains
        // between 52 and a gap of 12 before the size, so a longer size text leaves less room for
        // the date. The edges are compared instead of the widths because the width of the size
        // depends on the font.
        EXPECT_EQ(size->left() + size->width(), 348);
        EXPECT_EQ(date->left(), 52);
        EXPECT_EQ(date->left() + date->width(), size->left() - 12);
        EXPECT_EQ(size->text(), QStringLiteral("1 KB"));
        EXPECT_EQ(well->fileNameLabel()->text(), QStringLiteral("Support Request.zip"));
        if (c.button)
            screenshot(win->widget(), QStringLiteral("file-well-file"));
    }
}

// Heights 48 and 47 stand on either side of the limit for the second text row. Below it the name
// is alone and is centred in the height; from 48 on it sits at 6 with the details under it. Height
// 200 shows that a taller horizontal well keeps the same icon and name position.
TEST_F(TWFileWellTest, IconAndLabelsFollowTheWellsSize)
{
    struct Case {
        int height;
        bool vertical;
        int icon;
        bool detailsShown;
        int nameTop;
    };
    // At height 30 the icon shrinks to 22, which leaves 4 points above and below it, and the name
    // goes to (30 − 20) / 2 = 5. The −1 in the vertical row is never compared, because the loop
    // checks that form relative to the icon.
    const Case cases[] = {
        {48, false, 32, true, 6},
        {47, false, 32, false, 13},   // (47 − 20) / 2, fraction dropped
        {30, false, 22, false, 5},
        {200, false, 32, true, 6},
        {200, true, 64, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.height).arg(c.vertical).toStdString());
        auto win = window(400, 300);
        TWFileWell* well = place(*win, 360, c.height);
        well->verticalOrientation(c.vertical);
        win->Show();
        well->folderitemValue(kx::FileItem(m_file));
        settle();
        EXPECT_EQ(well->fileIcon()->width(), c.icon);
        EXPECT_EQ(well->fileIcon()->height(), c.icon);
        EXPECT_EQ(well->fileSizeLabel()->visible(), c.detailsShown);
        if (!c.vertical) {
            EXPECT_EQ(well->fileModificationDateLabel()->visible(), c.detailsShown);
            EXPECT_EQ(well->fileNameLabel()->top(), c.nameTop);
            continue;
        }
        // Vertical: icon, name and date stacked and centred; the size joins the date.
        EXPECT_EQ(well->fileIcon()->left(), (360 - 64) / 2);
        // The name fills the well between the paddings, 360 − 2 × 12 = 336, so centring the text
        // in the label centres it in the well.
        EXPECT_EQ(well->fileNameLabel()->frame().left(), 12);
        EXPECT_EQ(well->fileNameLabel()->width(), 336);
        EXPECT_EQ(well->fileNameLabel()->top(), well->fileIcon()->top() + 64);
        // The positions are chained, name below icon and date below name, so the check doesn't
        // depend on where the whole stack starts.
        EXPECT_EQ(well->fileModificationDateLabel()->top(), well->fileNameLabel()->top() + well->fileNameLabel()->height());
        EXPECT_TRUE(well->fileModificationDateLabel()->visible());
        EXPECT_TRUE(well->fileModificationDateLabel()->text().endsWith(QStringLiteral(", 1 KB")));
        EXPECT_EQ(well->fileNameLabel()->textAlign(), 2);
        screenshot(win->widget(), QStringLiteral("file-well-vertical"));
    }
}

// Takes one well through its values in turn: none, a file, the same file again, a missing file,
// none, and a file. The order matters, because the count of changes adds up and the second hint is
// set while a file name is showing.
TEST_F(TWFileWellTest, ValueSetterFillsTheLabelsAndRaisesValueChanged)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    well->hint(QStringLiteral("Drop a file here"));
    int changes = 0;
    well->valueChanged.attach([&](TWFileWell&) { ++changes; });
    win->Show();
    settle();
    // No file: the hint, centred with the icon, 8 points apart.
    EXPECT_EQ(well->fileNameLabel()->text(), QStringLiteral("Drop a file here"));
    EXPECT_TRUE(well->fileModificationDateLabel()->text().isEmpty());
    EXPECT_TRUE(well->fileSizeLabel()->text().isEmpty());
    // The icon is 32 wide, followed by the gap of 8.
    EXPECT_EQ(well->fileNameLabel()->left(), well->fileIcon()->left() + 32 + 8);
    // The label's width is the text rounded up to whole points plus 8. If the text measured 100,
    // the row would be 32 + 108 = 140 wide and the icon would start at (360 − 140) / 2 = 110. The
    // gap between icon and label isn't counted in this sum.
    const double text = std::ceil(QFontMetricsF(well->fileNameLabel()->widget()->font()).horizontalAdvance(QStringLiteral("Drop a file here"))) + 8;
    EXPECT_EQ(well->fileIcon()->left(), int((360 - (32 + text)) / 2));
    EXPECT_TRUE(well->iconIsDefault());
    {
        // The default icon is drawn in the placeholder colour, not black.
        const QImage icon = well->fileIcon()->widget()->grab().toImage();
        int dark = 0, drawn = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Skips background, highlights and half-transparent edges, so only solid pixels of
                // the drawing are judged.
                if (c.alpha() < 200 || c.lightness() > 230)
                    continue;
                ++drawn;
                dark += c.lightness() < 60;
            }
        // Without this check an icon that drew nothing at all would pass the test for dark pixels.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(dark, 0);
    }
    EXPECT_EQ(previewCount(*well), 0);
    EXPECT_EQ(previewItem(*well, 0), nullptr);
    EXPECT_FALSE(well->Event_MouseDown(100, 20));
    screenshot(win->widget(), QStringLiteral("file-well-empty"));

    // The same file twice: two events; the pending passes merge into one.
    const int passes = well->layoutPasses();
    well->folderitemValue(kx::FileItem(m_file));
    well->folderitemValue(kx::FileItem(m_file));
    // The setter doesn't compare the new file with the old one. An owner that counts or reacts to
    // changes hears of both assignments, even though the layout runs only once for them.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(well->layoutPasses(), passes);   // nothing before the loop comes round
    settle();
    EXPECT_EQ(well->layoutPasses(), passes + 1);
    EXPECT_FALSE(well->iconIsDefault());
    EXPECT_EQ(previewCount(*well), 1);
    // There is a single item, and it is the answer for any index tried here, even 5. The ASSERT
    // stops the test before the next line would read through a null pointer.
    ASSERT_TRUE(previewItem(*well, 5));
    EXPECT_EQ(previewItem(*well, 5)->url(), QUrl::fromLocalFile(m_file));

    // Changing the hint leaves a shown name alone.
    well->hint(QStringLiteral("Another hint"));
    EXPECT_EQ(well->fileNameLabel()->text(), QStringLiteral("Support Request.zip"));

    // A missing file still shows its name; its size and date say it is gone.
    well->folderitemValue(kx::FileItem(m_files.filePath(QStringLiteral("gone.zip"))));
    settle();
    EXPECT_EQ(well->fileNameLabel()->text(), QStringLiteral("gone.zip"));
    EXPECT_EQ(previewCount(*well), 1) << "a missing file is still offered";
    EXPECT_EQ(well->fileSizeLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(well->fileModificationDateLabel()->text(), QStringLiteral("Item not found on disk"));
    // A missing file can be offered to the preview but not dragged out, so the press is refused
    // just as it is for an empty well.
    EXPECT_FALSE(well->Event_MouseDown(100, 20));

    well->folderitemValue(kx::FileItem());
    // Two assignments of the sample file, one of the missing file and this empty one make 4;
    // clearing the value counts as a change too.
    EXPECT_EQ(changes, 4);
    // The second hint was stored while a name was showing, and it appears only now that the name
    // is gone.
    EXPECT_EQ(well->fileNameLabel()->text(), QStringLiteral("Another hint"));
    EXPECT_TRUE(well->iconIsDefault());
    EXPECT_FALSE(kx::ns::sendMessage(well->fileIcon()->handle(), "contentTintColor").isNull());
    // A file's icon has no tint.
    well->folderitemValue(kx::FileItem(m_file));
    EXPECT_TRUE(kx::ns::sendMessage(well->fileIcon()->handle(), "contentTintColor").isNull());
}

// Right after opening, a pass writes positions and alpha directly, so a new window doesn't show
// its controls sliding into place. The animator's queued and running jobs are added together,
// because a job may be in either state when the test looks.
TEST_F(TWFileWellTest, PassesAnimateOnlyFromThreeHundredMillisecondsAfterOpening)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    EXPECT_FALSE(well->canAnimate());
    EXPECT_EQ(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0);
    // With the 2 ms from settling, the clock is now 302 ms past the opening, just over the limit.
    clock.advanceMilliseconds(300);
    ASSERT_TRUE(well->canAnimate());
    // The button fades and slides in as one animated transaction.
    well->Event_MouseEnter();
    // One millisecond is enough to run the pending pass but not to finish the animation it starts;
    // the full second that follows does finish it.
    clock.advanceMilliseconds(1);
    EXPECT_GT(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0);
    clock.advanceSeconds(1);
    EXPECT_EQ(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->actionButton()), 1.0);
    // Reads the position of the real widget, to show that the animation moved what is on screen
    // and didn't only change the frame the control remembers.
    EXPECT_EQ(well->actionButton()->widget()->geometry().left(), 332);
    // With animation switched off, passes take effect at once.
    Tarnkit::animationDisabledForApplication(true);
    well->Event_MouseExit();
    clock.advanceMilliseconds(1);
    // Nothing was queued, and the alpha is already 0 after the same single millisecond that only
    // started the animation above.
    EXPECT_EQ(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->actionButton()), 0.0);
}

// Measures the texts with the label's own font and sets widths just at and just under each limit,
// so the result doesn't depend on the fonts of the machine.
TEST_F(TWFileWellTest, DateTakesTheLongestFormThatFits)
{
    // A default-constructed QLocale holds the current default, which is put back at the end. The
    // expected texts need US English. The checks in this test are EXPECTs, so a failed one doesn't
    // skip the restoring line.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto win = window(900, 100);
    TWFileWell* well = place(*win, 800);
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    kx::ui::Label* date = well->fileModificationDateLabel();
    const QFontMetricsF metrics(date->widget()->font());
    const QString abbreviated = QStringLiteral("Jul 30, 2021 at 12:41 PM");
    const QString shortForm = QStringLiteral("7/30/21 at 12:41 PM");
    // Only the beginning is compared, since the long form may go on after the seconds. The whole
    // text as shown then serves both for measuring and as the expected value.
    EXPECT_TRUE(date->text().startsWith(QStringLiteral("Friday, July 30, 2021 at 12:41:00 PM"))) << date->text().toStdString();
    const double longWidth = metrics.horizontalAdvance(date->text());

    struct Case {
        double width;
        QString expected;
    };
    // A form fits when the label is at least 6 wider than its text rounded up. For a text 200.3
    // wide that is 201 + 6 = 207; at 206 the next shorter form is taken.
    const Case cases[] = {
        {std::ceil(longWidth) + 6, date->text()},
        {std::ceil(longWidth) + 5, abbreviated},
        {std::ceil(metrics.horizontalAdvance(abbreviated)) + 6, abbreviated},
        {std::ceil(metrics.horizontalAdvance(abbreviated)) + 5, shortForm},
        {10, shortForm},   // too narrow for any: the short form all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The width is set by hand and the text refreshed directly. The clock stands still here,
        // so no layout pass comes in between to give the label its usual width again.
        date->setWidth(c.width);
        well->updateModificationDate();
        EXPECT_EQ(date->text(), c.expected);
    }
    QLocale::setDefault(previous);
}

// In the drag handlers, true means refused and false means accepted. The test goes through two
// refused drags, one that enters and leaves again, and one that ends in a drop.
TEST_F(TWFileWellTest, DropsOfTheShownFileOrOfTextAreRefused)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    well->AcceptFileDrop(QStringLiteral("????"));
    QList<QStringList> dropped;
    well->DropObject.attach([&](TWFileWell&, kx::ui::DragItem& item, int) { dropped.append(item.filePaths()); });
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    EXPECT_TRUE(well->Canvas1()->acceptedFileTypes().contains(QStringLiteral("????")));

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // The "/./" makes the path differ as a string while it still names the file on show. A plain
    // comparison of strings would let this drop through.
    const auto same = fileData(m_files.path() + QStringLiteral("/./Support Request.zip"));
    for (const QMimeData* data : {static_cast<const QMimeData*>(same.get()), static_cast<const QMimeData*>(&text)}) {
        kx::ui::DragItem item = drag(*data);
        EXPECT_TRUE(well->Canvas1_DragEnter(item, 1));
        EXPECT_EQ(kx::ui::Cursors::applicationCursor(), std::optional<CursorKind>(CursorKind::OperationNotAllowed));
        EXPECT_FALSE(well->dropRing());
        // Moving on over the well doesn't turn a refusal into an acceptance.
        EXPECT_TRUE(well->Canvas1_DragOver(item, 1, 50, 20));
    }
    EXPECT_TRUE(dropped.isEmpty());

    // Entered, then left: the ring goes, the texts come back, the cursor is the default.
    const QString other = m_files.filePath(QStringLiteral("other.txt"));
    // The temporary QFile closes again at the end of the statement and leaves an empty file on
    // disk, which is all that the drag needs.
    QFile(other).open(QIODevice::WriteOnly);
    const auto otherData = fileData(other);
    kx::ui::DragItem item = drag(*otherData);
    EXPECT_FALSE(well->Canvas1_DragEnter(item, 1));
    EXPECT_TRUE(well->dropRing());
    EXPECT_EQ(kx::ui::Cursors::applicationCursor(), std::optional<CursorKind>(CursorKind::Arrow));
    EXPECT_FALSE(well->Canvas1_DragOver(item, 1, 50, 20));
    // Gives the fade time to end; looked at sooner, the alpha would be somewhere between 1 and
    // 0.5.
    clock.advanceSeconds(1);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->fileNameLabel()), 0.5);
    screenshot(win->widget(), QStringLiteral("file-well-drop-ring"));
    well->Canvas1_DragExit(item, 1);
    clock.advanceSeconds(1);
    EXPECT_FALSE(well->dropRing());
    EXPECT_FALSE(well->dropLocation().has_value());
    EXPECT_FALSE(kx::ui::Cursors::applicationCursor().has_value());
    for (kx::ui::Control* c : {static_cast<kx::ui::Control*>(well->fileIcon()), static_cast<kx::ui::Control*>(well->fileNameLabel())})
        EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*c), 1.0);

    // Dropped: the owner gets the item; the pointer counts as inside; the drop point stays for the layout.
    EXPECT_FALSE(well->Canvas1_DragEnter(item, 1));
    // The drop call below carries no coordinates, so the point (70, 30) found after it is the one
    // remembered from this move.
    well->Canvas1_DragOver(item, 1, 70, 30);
    well->Canvas1_DropObject(item, 1);
    EXPECT_EQ(dropped, QList<QStringList>{QStringList{other}});
    EXPECT_FALSE(well->dropRing());
    EXPECT_TRUE(well->actionButtonStatus() & TWFileWell::kPointerBit);
    EXPECT_EQ(well->dropLocation(), std::optional<QPointF>(QPointF(70, 30)));
    EXPECT_FALSE(kx::ui::Cursors::applicationCursor().has_value());
    // The owner's new value animates from the drop point, which the pass then clears.
    clock.advanceMilliseconds(400);
    ASSERT_TRUE(well->canAnimate());
    well->folderitemValue(kx::FileItem(other));
    settle();
    // The location goes as soon as the pass has used it, while the animation is still under way. A
    // later pass therefore doesn't start from an old drop point again.
    EXPECT_FALSE(well->dropLocation().has_value());
    clock.advanceSeconds(1);
    EXPECT_EQ(well->fileIcon()->frame(), QRect(12, 8, 32, 32));
}

// The runner replaces the platform's drag loop and returns at once, so the test can look at the
// item and at the helper during the drag, and at the well straight after it.
TEST_F(TWFileWellTest, DraggingTheFileOutStartsPastFivePointsOncePerPress)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    QList<kx::ui::DragItem> drags;
    bool helperDuringDrag = false;
    kx::ui::DragItem::setRunner([&](kx::ui::DragItem& d) {
        drags.append(d);
        helperDuringDrag = !Tarnkit::dragHelper.isNil();
        return kx::ui::DragItem::ActionCopy;
    });
    ASSERT_TRUE(well->Event_MouseDown(100, 20));
    // The move is 3 across and 4 down, √(9 + 16) = 5 in a straight line. Exactly 5 isn't enough,
    // and adding the two parts to 7 would wrongly start a drag here.
    well->Event_MouseDrag(103, 24);   // exactly 5 points
    EXPECT_TRUE(drags.isEmpty());
    EXPECT_FALSE(well->isDragging());
    well->Event_MouseDrag(106, 20);   // 6 points
    ASSERT_EQ(drags.size(), 1);
    well->Event_MouseDrag(140, 40);   // the same press: no second drag
    EXPECT_EQ(drags.size(), 1);
    // The flag belongs to the press, not to the drag loop. It stays set after the runner has
    // returned, which is what keeps later moves from starting another drag, and the next press
    // clears it.
    EXPECT_TRUE(well->isDragging());
    EXPECT_EQ(drags[0].FolderItem().nativePath(), m_file);
    EXPECT_EQ(drags[0].itemRect(), QRect(0, 0, 360, 48));
    EXPECT_FALSE(drags[0].dragPicture().isNull());
    // The shared helper exists only while the drag runs; it is released by the time the mouse
    // handler returns.
    EXPECT_TRUE(helperDuringDrag);
    EXPECT_TRUE(Tarnkit::dragHelper.isNil());
    // A new press starts over.
    ASSERT_TRUE(well->Event_MouseDown(100, 20));
    EXPECT_FALSE(well->isDragging());

    // No drag-out when it is not allowed.
    well->allowDragFrom = false;
    EXPECT_FALSE(well->Event_MouseDown(100, 20));
}

// The drop canvas covers the whole well, so real pointer events arrive at the canvas and have to
// be handed on. The other tests call the well's handlers directly and wouldn't notice if that link
// broke.
TEST_F(TWFileWellTest, PointerOnTheDropCanvasReachesTheWell)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    well->constructActionMenu.attach([](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) {
        menu->append(QStringLiteral("Copy"));
        menu->append(QStringLiteral("Reveal"));
        return true;
    });
    QString picked;
    well->menuAction.attach([&](TWFileWell&, kx::ui::MenuItem& item) {
        picked = item.Text();
        return true;
    });
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    QWidget* canvas = well->Canvas1()->widget();
    ASSERT_EQ(canvas->geometry(), well->widget()->rect());

    // A contextual click on the canvas builds the well's menu.
    kx::ui::ContextualMenu::setPopper([](QMenu* menu, const QPoint&, QAction*) { return menu->actions().value(1); });
    // The popper stands in for the user and picks the second entry of the menu, "Reveal". Sent to
    // the canvas and not to the well, the event must travel the full way to menuAction.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(100, 20), canvas->mapToGlobal(QPoint(100, 20)));
    QApplication::sendEvent(canvas, &request);
    kx::ui::ContextualMenu::setPopper(nullptr);
    EXPECT_EQ(picked, QStringLiteral("Reveal"));

    // A press and a move of more than 5 points on the canvas drag the file out.
    int drags = 0;
    kx::ui::DragItem::setRunner([&](kx::ui::DragItem&) {
        ++drags;
        return kx::ui::DragItem::ActionCopy;
    });
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(canvas, QPoint(110, 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(110, 20));
    EXPECT_EQ(drags, 1);
}

// The owner's handler counts how often it is asked and adds an item only while the offer flag is
// set. Both are captured by reference, so the test can switch between a filled and an empty menu
// on the same well.
TEST_F(TWFileWellTest, ActionMenuSpaceAndControlCursor)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    bool offer = true;
    int built = 0;
    well->constructActionMenu.attach([&](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) {
        ++built;
        if (offer)
            menu->append(QStringLiteral("Show in Finder"));
        return true;
    });
    QStringList chosen;
    well->menuAction.attach([&](TWFileWell&, kx::ui::MenuItem& item) {
        chosen << item.Text();
        return true;
    });
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();

    // Space: the button is pressed and the menu pops up.
    interaction().pick(QStringLiteral("Show in Finder"));
    EXPECT_TRUE(well->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Show in Finder")});
    EXPECT_FALSE(well->Event_KeyDown(QStringLiteral("a")));
    // An empty menu shows nothing and raises no menuAction.
    offer = false;
    // Space counts as handled even when the menu comes out empty, so the key doesn't travel on to
    // other controls.
    EXPECT_TRUE(well->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(interaction().unanswered(), 0);

    // Control over the well: the contextual-menu cursor while the owner offers items.
    offer = true;
    well->Event_MouseEnter();
    ASSERT_TRUE(well->hasModifierMonitor());
    // Qt calls the Control key Key_Meta on macOS, hence the name used for it here.
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    EXPECT_EQ(well->mouseCursor(), std::optional<CursorKind>(CursorKind::ContextualMenu));
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    EXPECT_FALSE(well->mouseCursor().has_value());
    offer = false;
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    EXPECT_FALSE(well->mouseCursor().has_value());
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    offer = true;
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    EXPECT_TRUE(well->mouseCursor().has_value());
    // The key is still down when the pointer leaves. The cursor must go together with the monitor,
    // because nothing would hear the release that follows.
    well->Event_MouseExit();
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    EXPECT_FALSE(well->hasModifierMonitor());
    EXPECT_FALSE(well->mouseCursor().has_value());
    const int before = built;
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    EXPECT_EQ(built, before);

    // Without an action button, Space is taken and nothing happens.
    well->hasActionButton(false);
    EXPECT_TRUE(well->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_EQ(built, before);
}

// Follows a monitor through its life: installed, replaced, removed on leaving and removed on
// closing. Two things are counted, the native monitors installed and the entries in the registry,
// since an object can outlive its native monitor.
TEST_F(TWFileWellTest, ControlCursorWatchIsALocalMonitorOfModifierChangesThatSwallowsNothing)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    int built = 0;
    well->constructActionMenu.attach([&](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) {
        ++built;
        menu->append(QStringLiteral("Reveal"));
        return true;
    });
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    // Other parts of the program may have monitors of their own, so later counts are compared with
    // these starting values and not with zero.
    const int installedBefore = kx::ui::installedEventMonitorCount();
    const qsizetype entriesBefore = TWEventMonitor::objects().size();
    KeyCounter control(well->widget(), Qt::Key_Meta);
    KeyCounter typed(well->widget(), Qt::Key_A);

    // Entering installs one monitor in the registry; entering again replaces it.
    well->Event_MouseEnter();
    std::shared_ptr<TWEventMonitor> first = well->modifierMonitor();
    ASSERT_TRUE(first);
    EXPECT_NE(first->mNSEventMonitorObject(), 0);
    well->Event_MouseEnter();
    std::shared_ptr<TWEventMonitor> monitor = well->modifierMonitor();
    EXPECT_NE(monitor, first);
    EXPECT_EQ(first->mNSEventMonitorObject(), 0) << "the earlier one is removed";
    // The registry holds weak references, so an entry lasts as long as somebody keeps the object.
    // This copy has to go before the count can show just one entry more than at the start.
    first.reset();
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore + 1);
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore + 1);
    EXPECT_EQ(TWEventMonitor::objects().last().lock(), monitor);

    // Control and its release reach the well's view: the monitor lets every event pass.
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    EXPECT_EQ(well->mouseCursor(), std::optional<CursorKind>(CursorKind::ContextualMenu));
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    EXPECT_FALSE(well->mouseCursor().has_value());
    EXPECT_EQ(control.presses, 1);
    // Only modifier changes are watched: an ordinary key asks nothing.
    const int asked = built;
    // Because of the modifier, QTest sends a press of Meta before the A and a release after it.
    // The owner is asked once, for the Meta press; A itself reaches the widget without a question.
    QTest::keyClick(well->widget(), Qt::Key_A, Qt::MetaModifier);
    EXPECT_EQ(typed.presses, 1);
    EXPECT_EQ(built, asked + 1) << "Control going down, not the key";
    QTest::keyRelease(well->widget(), Qt::Key_Meta);

    // While a mouse button is down the cursor is left alone.
    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    EXPECT_FALSE(well->mouseCursor().has_value());
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    // Ends the scripted button state, which would otherwise still say that a button is down in the
    // steps below.
    kx::ui::InputState::scriptMouseButtons(std::nullopt);

    // Leaving removes it; a kept copy holds a removed monitor.
    well->Event_MouseExit();
    EXPECT_FALSE(well->hasModifierMonitor());
    EXPECT_EQ(monitor->mNSEventMonitorObject(), 0);
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
    // The last strong reference goes here, and only then does the registry return to its starting
    // size.
    monitor.reset();
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore);
    const int before = built;
    QTest::keyPress(well->widget(), Qt::Key_Meta);
    QTest::keyRelease(well->widget(), Qt::Key_Meta);
    EXPECT_EQ(built, before);

    // Closing while the pointer is inside removes it too.
    well->Event_MouseEnter();
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore + 1);
    win->Close();
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
    // The registry is back to its starting size as well, so closing has also let go of the well's
    // own reference to the monitor.
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore);
}

// Plays the owner's part: it hands the well's source to the shared panel, shows it, changes the
// file and reloads. The panel's own count and path are read, so the answers are seen from the
// panel's side.
TEST_F(TWFileWellTest, PreviewPanelShowsTheWellsFileThroughItsDataSource)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    win->Show();
    // The data source is a child of the well with its own native instance.
    QL::TWQLPreviewPanelDataSource* source = well->QLDataObject();
    ASSERT_TRUE(source);
    EXPECT_EQ(win->findControl(QStringLiteral("QLDataObject")), source);
    // The handle is kept as a plain value because it is looked up once more after the window has
    // closed, when the source object may no longer be touched.
    const kx::ns::Handle native = kx::ns::Handle(source->dataSourceHandle());
    ASSERT_NE(native, 0u);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(native), QL::TWQLPreviewPanelDataSourceClass());

    // The well never makes itself the panel's data source; its owner does.
    well->folderitemValue(kx::FileItem(m_file));
    auto* panel = kx::ui::PreviewPanel::shared();
    EXPECT_NE(panel->dataSource(), native);
    QL::dataSource(source);
    QL::visible(true);
    EXPECT_EQ(panel->itemCount(), 1);
    EXPECT_EQ(panel->currentPath(), m_file);

    // Another file while the panel shows: reloaded, it follows.
    const QString other = m_files.filePath(QStringLiteral("notes.txt"));
    QFile(other).open(QIODevice::WriteOnly);
    well->folderitemValue(kx::FileItem(other));
    // The test asks for the reload itself after each new value, as the owner of the panel would.
    QL::reloadData();
    EXPECT_EQ(panel->currentPath(), other);
    // No file: nothing to show.
    well->folderitemValue(kx::FileItem());
    QL::reloadData();
    EXPECT_EQ(panel->itemCount(), 0);

    // Closing the well releases the instance.
    QL::visible(false);
    win->Close();
    EXPECT_EQ(kx::ns::NativeHandles::classOf(native), nullptr);
    // The panel is shared, so the source of the closed well is taken off it before other tests use
    // the panel.
    QL::dataSource(nullptr);
}

// Focus and pointer are two separate reasons to show the button, and it hides only when both are
// gone. The test drops them one after the other to show that they don't cancel each other.
TEST_F(TWFileWellTest, ButtonShowsWithFocusOrPointerOnlyOnAnEnabledWellWithOne)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    EXPECT_FALSE(well->actionButtonShown());
    well->Event_GotFocus();
    well->Event_MouseEnter();
    EXPECT_TRUE(well->actionButtonShown());
    // The entry of the pointer came second and changed nothing visible, so the recorded reason is
    // still the one from the focus.
    EXPECT_EQ(well->callUpdateLayout(), QStringLiteral("TWFileWell.GotFocus"));
    // Focus lost while the pointer stays: still shown; pointer leaves: hidden.
    well->Event_LostFocus();
    EXPECT_TRUE(well->actionButtonShown());
    well->Event_MouseExit();
    EXPECT_FALSE(well->actionButtonShown());
    EXPECT_EQ(well->callUpdateLayout(), QStringLiteral("TWFileWell.MouseExit"));
    settle();
    // Back in the layout without a button: parked at 360 + 12 = 372, with the name again 296 wide.
    EXPECT_EQ(well->actionButton()->left(), 372);
    EXPECT_EQ(well->fileNameLabel()->width(), 296);
}

TEST_F(TWFileWellTest, DisabledWellTakesNoDropsDragsOrMenus)
{
    auto win = window(400, 100);
    TWFileWell* well = place(*win);
    // The file type is registered, so the refusals below come from the disabled state and not from
    // an unknown type.
    well->AcceptFileDrop(QStringLiteral("????"));
    int drops = 0, built = 0;
    well->DropObject.attach([&](TWFileWell&, kx::ui::DragItem&, int) { ++drops; });
    well->constructActionMenu.attach([&](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) {
        ++built;
        menu->append(QStringLiteral("Reveal"));
        return true;
    });
    win->Show();
    well->folderitemValue(kx::FileItem(m_file));
    settle();
    well->enabled(false);
    // The clock hasn't moved since the well was disabled, so the dimming takes effect at once and
    // isn't a fade.
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->fileIcon()), 0.5);
    EXPECT_FALSE(well->actionButtonStatus() & TWFileWell::kEnabledBit);

    const QString other = m_files.filePath(QStringLiteral("other.txt"));
    QFile(other).open(QIODevice::WriteOnly);
    const auto data = fileData(other);
    kx::ui::DragItem item = drag(*data);
    EXPECT_TRUE(well->Canvas1_DragEnter(item, 1));
    EXPECT_FALSE(well->dropRing());
    // Called although the entry was refused, which shows that the drop handler checks the state
    // for itself.
    well->Canvas1_DropObject(item, 1);
    EXPECT_EQ(drops, 0);
    // The ring going off keeps a disabled well's icon dimmed.
    well->dropRing(false);
    clock.advanceSeconds(1);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->fileIcon()), 0.5);

    EXPECT_FALSE(well->Event_MouseDown(100, 20));
    kx::ui::MenuItem base;
    EXPECT_FALSE(well->Event_ConstructContextualMenu(base, 5, 5));
    // Space is taken on a disabled well too, but the owner isn't asked for a menu.
    EXPECT_TRUE(well->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_EQ(built, 0);
    well->Event_MouseEnter();
    EXPECT_FALSE(well->hasModifierMonitor());

    // Label colours: the disabled text colour for all three.
    screenshot(win->widget(), QStringLiteral("file-well-disabled"));
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    const QColor disabled = kx::ui::toQColor(*theme.color(QStringLiteral("disabledControlTextColor"), theme.effectiveAppearance(well->widget())));
    EXPECT_EQ(well->fileNameLabel()->widget()->palette().color(QPalette::WindowText), disabled);
    EXPECT_EQ(well->fileSizeLabel()->widget()->palette().color(QPalette::WindowText), disabled);

    // Enabled again: full alpha at once, the contextual menu offered.
    well->enabled(true);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*well->fileIcon()), 1.0);
    EXPECT_TRUE(well->Event_ConstructContextualMenu(base, 5, 5));
    // The refused call above added nothing to the same menu, so the one item comes from this
    // second call.
    EXPECT_EQ(base.Count(), 1);
}

} // namespace
