// Checks drawn by the update window, end to end on the loopback server, and
// the release notes' mark-up.
#include "tests/app/tools/update-window/UpdateWindowFixture.h"

#include "app/tools/update-window/UpdateReleaseNotes.h"

#include "tests/support/UpdateTestSupport.h"

#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/MenuItem.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace updatewindowtest;
using updatetest::Response;
using updatetest::TestHttpsServer;
using updatetest::waitUntil;

namespace {

// The route on the test server and the default feed address are both built from this path, so they
// cannot drift apart.
const QString kFeedPath = QStringLiteral("/kestrix/kestrix4.tluf");

} // namespace

// Takes one feed over the network from the busy state to the update page, then runs the same
// engine a second time. The second half depends on the copy that the first half stored, so the two
// cannot be split or swapped.
TEST_F(UpdateWindowTest, ASignedFeedWithAnItemShowsTheUpdatePage)
{
    TestHttpsServer server;
    QJsonObject item = goodItem();
    item["c"] = 1234567;
    item["s"] = 2345678;
    item["u"] = "https://example.com/kestrix/Kestrix-4.1.zip";
    item["i"] = "# What's new\n* Faster signing\nSee https://example.com/notes";
    server.route(kFeedPath.toLatin1(), Response{200, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}},
                                                updatetest::signPayload(feedText({item})), true});
    // Set before makeWindow(), because a new engine has its updateFileURL from this default.
    TLUpdateEngineV9::updateFileURLDefault = server.url(kFeedPath);
    TLUpdateEngineV9Window& w = makeWindow();
    w.engine().run();
    // run() returns before the reply has been handled, so the busy state can still be checked
    // here, ahead of the first wait.
    EXPECT_EQ(w.PagePanel1().value(), 0);
    EXPECT_EQ(w.progressTitle().text(), QStringLiteral("Checking for updates..."));
    EXPECT_TRUE(w.ProgressWheel1().visible());
    // Wheel (32), gap (12) and title are centred as one group in the 500 wide window. A title 200
    // wide would put the wheel at (500 - 244) / 2 = 128.
    EXPECT_EQ(w.ProgressWheel1().left(), (500 - (w.progressTitle().width() + 32 + 12)) / 2);
    screenshot(w.widget(), QStringLiteral("update-busy"));
    // The alert icon ends the wait too, so a failed check stops here at once instead of running
    // into the time limit. The assertion on the page then prints the error that the window shows.
    ASSERT_TRUE(waitUntil([&] { return w.PagePanel1().value() == 2 || w.alertIcon().visible(); }));
    clock.advanceMilliseconds(300);
    ASSERT_EQ(w.PagePanel1().value(), 2) << w.progressTitle().text().toStdString() << ": "
                                         << w.progressMessage().text().toStdString();
    EXPECT_EQ(w.updateTitle().text(), QStringLiteral("4.1 is available for this Mac."));
    // Only the end is compared, which leaves the wording of the size in front open. 4.0 and 400
    // are the version and build of the bundle that SetUp installs.
    EXPECT_TRUE(w.updateSubTitle().text().endsWith(QStringLiteral(" download. Current version is 4.0 (400).")))
        << w.updateSubTitle().text().toStdString();
    // The heading loses its mark, and the "* " of the list line becomes a blank, a bullet and a
    // tab.
    EXPECT_TRUE(w.changeInformation().text().startsWith(QStringLiteral("What's new\n \u2022\tFaster signing\n")));
    // A fresh window is 500 by 200, so both dimensions must have grown along with the page change.
    EXPECT_EQ(w.width(), 600);
    EXPECT_EQ(w.height(), 500);
    EXPECT_TRUE(w.visible());
    // The address in the notes became a link.
    const QTextDocument* document = w.changeInformation().styledText()->document();
    // Qt splits a paragraph into fragments wherever the character format changes, so a link is a
    // fragment of its own inside its line. All fragments of all blocks are searched, since the
    // address is not at the start of its paragraph.
    bool linked = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            linked = linked || it.fragment().charFormat().anchorHref() == QStringLiteral("https://example.com/notes");
    EXPECT_TRUE(linked);
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("fileSync.connectionChanged isConnected: YES")));
    EXPECT_TRUE(lines.contains(QStringLiteral("fileSync.connectionChanged isConnected: NO")));
    EXPECT_TRUE(lines.contains(QStringLiteral("fileSync.updatingLocalContent")));
    screenshot(w.widget(), QStringLiteral("update-page"));

    // The same feed again: unchanged on the server, the copy processed again.
    TLUpdateEngineV9::updateLog();
    // run() processes updateData when it holds something and leaves the server alone. Emptying it
    // forces the second run through the file sync again.
    w.engine().updateData.clear();
    // The log still holds the first run's lines. Looking only past this count keeps an earlier
    // "fileSync.complete" from ending the wait too soon.
    const int before = int(logLines().size());
    w.engine().run();
    ASSERT_TRUE(waitUntil([&] { return logLines().mid(before).contains(QStringLiteral("fileSync.complete")); }));
    // An unchanged feed must complete without the local copy being written again, and the page
    // still has to come out as the update page.
    EXPECT_FALSE(logLines().mid(before).contains(QStringLiteral("fileSync.updatingLocalContent")));
    EXPECT_EQ(w.PagePanel1().value(), 2);
}

// The feed is handed over in updateData, so this runs without a server and without waiting on the
// network.
TEST_F(UpdateWindowTest, NoItemShowsThePlainStateTwoHundredHigh)
{
    TLUpdateEngineV9Window& w = makeWindow();
    // A fresh window is already 200 high. Starting from 400 makes the height check below prove
    // that the state sets the height itself.
    w.setHeight(400);
    QJsonObject other = goodItem();
    other["b"] = "2020-01-01 00:00:00";   // older than the running build
    w.engine().updateData = QString::fromUtf8(updatetest::signPayload(feedText({other})));
    w.engine().run();
    clock.advanceMilliseconds(300);
    EXPECT_EQ(w.PagePanel1().value(), 0);
    EXPECT_EQ(w.progressTitle().text(), QStringLiteral("No updates available at this time"));
    EXPECT_EQ(w.progressMessage().text(), QString());
    EXPECT_FALSE(w.ProgressWheel1().visible());
    EXPECT_FALSE(w.alertIcon().visible());
    // Index 1 is the button on the progress page; index 0 is its namesake on the preferences page.
    EXPECT_TRUE(w.checkAgainButton(1).visible());
    EXPECT_TRUE(w.productPageButton().visible());
    EXPECT_TRUE(w.preferencesButton().visible());
    EXPECT_EQ(w.height(), 200);
    // Holds when the margins on both sides are equal: a title at 20 in a 500 wide window has to be
    // 460 wide, and (500 - 460) / 2 is 20 again.
    EXPECT_EQ(w.progressTitle().left(), (500 - w.progressTitle().width()) / 2);
    w.Show();
    screenshot(w.widget(), QStringLiteral("update-no-updates"));
}

// Covers a feed that arrives complete but no longer matches its signature, and what Check Again
// does with data that is already held.
TEST_F(UpdateWindowTest, AFlippedByteShowsTheValidationErrorAndCheckAgainReprocesses)
{
    TestHttpsServer server;
    QByteArray signedFeed = updatetest::signPayload(feedText({goodItem()}));
    // The change comes after the signing, so the signature still belongs to the old text. The
    // replacement has the same length, which leaves the layout of the signed feed intact and makes
    // the verification itself the step that fails.
    signedFeed.replace("4.1", "9.9");
    server.route(kFeedPath.toLatin1(), Response{200, {}, signedFeed, true});
    TLUpdateEngineV9::updateFileURLDefault = server.url(kFeedPath);
    TLUpdateEngineV9Window& w = makeWindow();
    w.engine().run();
    ASSERT_TRUE(waitUntil([&] { return w.alertIcon().visible(); }));
    // The matching's error stays: no "No updates" over it.
    EXPECT_EQ(w.progressTitle().text(), QStringLiteral("Failed to validate update data"));
    EXPECT_EQ(w.progressMessage().text(), QStringLiteral("Data verification failed"));
    EXPECT_TRUE(w.progressMessage().visible());
    EXPECT_FALSE(w.ProgressWheel1().visible());
    EXPECT_TRUE(w.checkAgainButton(1).visible());
    EXPECT_TRUE(w.preferencesButton().visible());
    w.Show();
    clock.advanceMilliseconds(5);
    screenshot(w.widget(), QStringLiteral("update-error"));

    // Remembered so that the check after the push can show that no further request reached the
    // server: the button processes the held data again instead of fetching it.
    const int requests = int(server.hits().size());
    w.progressMessage().setText(QStringLiteral("stale"));
    w.checkAgainButton(1).Push();
    EXPECT_EQ(w.progressTitle().text(), QStringLiteral("Failed to validate update data"));
    EXPECT_EQ(int(server.hits().size()), requests);
    // This line is logged on the path that takes updateData as given, which confirms the route
    // that the unchanged request count suggests.
    EXPECT_TRUE(logLines().contains(QStringLiteral("run processing passed update data.")));
}

// The reason the check failed stays on the page: no "Local file doesn't
// exist" replaces it when there is no earlier copy.
TEST_F(UpdateWindowTest, OfflineTheFirstTimeShowsWhyNoDataCame)
{
    // The test counts on nothing listening on port 1 of the loopback address, so the connection is
    // refused without any outside network.
    TLUpdateEngineV9::updateFileURLDefault = QStringLiteral("https://127.0.0.1:1/kestrix/kestrix4.tluf");
    TLUpdateEngineV9Window& w = makeWindow();
    w.engine().run();
    // Both conditions are needed: the alert must be up and the connection over, or a later step of
    // the same check could still change the page after the comparison.
    ASSERT_TRUE(waitUntil([&] { return !w.engine().fileSync().isConnected() && w.alertIcon().visible(); }));
    // Delivers events that are still queued, so that a late message replacing the first one would
    // be caught by the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.progressTitle().text(), QStringLiteral("Unable to check for new version"));
    // The message starts with Qt's numeric error code and a blank, here "1 " for a refused
    // connection. The text behind it comes from Qt and is left open.
    EXPECT_TRUE(w.progressMessage().text().startsWith(QString::number(int(QNetworkReply::ConnectionRefusedError)) + " "))
        << w.progressMessage().text().toStdString();
    // QStringList::contains compares whole entries. Joining the lines finds the text inside a
    // longer entry as well.
    EXPECT_FALSE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Local file doesn't exist")));
}

// A silent check that finds nothing must close its own window, and does so after a delay of 100 ms
// on the manual clock.
TEST_F(UpdateWindowTest, ASilentCheckWithNothingClosesTheHiddenWindow)
{
    TLUpdateEngineV9Window& w = makeWindow();
    // Taken while the window is alive. After the close the reference w may point to a destroyed
    // object, so from then on only the guard is asked.
    const auto guard = w.guard();
    QJsonObject other = goodItem();
    other["b"] = "2020-01-01 00:00:00";
    // The mode has to be set before run(), since it decides how the outcome of that run is
    // handled.
    w.engine().mode = TLUpdateEngineV9::silent;
    w.engine().updateData = QString::fromUtf8(updatetest::signPayload(feedText({other})));
    w.engine().run();
    // The two steps of 99 and 1 ms pin the delay: still open just before 100 ms, closed when they
    // are reached.
    clock.advanceMilliseconds(99);
    EXPECT_FALSE(w.isClosed());
    clock.advanceMilliseconds(1);
    // Destroyed and closed but still held both count as success, since the test does not fix when
    // the object itself goes away.
    EXPECT_TRUE(guard.lock() == nullptr || guard.lock()->isClosed());
    EXPECT_TRUE(logLines().contains(QStringLiteral("safeClose.Action")));
}

// ---- release notes ----

TEST_F(UpdateWindowTest, ReleaseNotesMarkUpRendersEachKindOfLine)
{
    using Kind = UpdateReleaseNotes::Line::Kind;
    // The weight expected of "#### " lines, which keep the body size of 13 and differ from plain
    // text by weight alone.
    const double medium = 0.23;
    // One line of notes and what the mark-up must make of it. The kind defaults to text, so just
    // the separator row has to name one.
    struct Row {
        QString line;
        QString shown;
        double size;
        double weight;
        bool list;
        Kind kind = Kind::text;
    };
    // A mark counts only when the blank after it is there: "* Faster" is a list line, "*Faster"
    // stays as typed, and five number signs are no heading. The separator must be exactly "---"; a
    // blank on either side or a trailing carriage return makes it plain text. In "= 12 Text" the
    // blank after the number turns into a tab, giving "12\tText".
    const Row rows[] = {
        {"---", UpdateReleaseNotes::kSeparator, 13, 0, false, Kind::separator},
        {" ---", " ---", 13, 0, false},
        {"--- ", "--- ", 13, 0, false},
        {"---\r", "---\r", 13, 0, false},
        {"# Title", "Title", 22, 0, false},
        {"## Part", "Part", 17, 0, false},
        {"### Section", "Section", 15, 0, false},
        {"#### Small", "Small", 13, medium, false},
        {"##### Five", "##### Five", 13, 0, false},
        {"#word", "#word", 13, 0, false},
        {"^ Released 2026-07-01", "Released 2026-07-01", 11, 0, false},
        {"= 3 Text", "3\tText", 13, 0, true},
        {"= 12 Text", "12\tText", 13, 0, true},
        {"= x y", "x\ty", 13, 0, true},
        {"* Faster", " \u2022\tFaster", 13, 0, true},
        {"*Faster", "*Faster", 13, 0, false},
        {"plain\r", "plain\r", 13, 0, false},
        {"", "", 13, 0, false},
    };
    for (const Row& row : rows) {
        const UpdateReleaseNotes::Line line = UpdateReleaseNotes::markup(row.line);
        EXPECT_EQ(line.kind, row.kind) << row.line.toStdString();
        EXPECT_EQ(line.text, row.shown) << row.line.toStdString();
        // A separator is compared by kind and text alone; the size, weight and list values in its
        // row are fillers.
        if (row.kind == Kind::separator)
            continue;
        EXPECT_EQ(line.fontSize, row.size) << row.line.toStdString();
        EXPECT_NEAR(line.weight, row.weight, 0.01) << row.line.toStdString();
        EXPECT_EQ(line.list, row.list) << row.line.toStdString();
    }
}

// Renders straight into the window's text view, without an engine run, and then inspects the
// resulting document and its pixels.
TEST_F(UpdateWindowTest, ReleaseNotesCarryTheirFontsListStyleAndSeparator)
{
    auto window = std::make_shared<TLUpdateEngineV9Window>();
    window->Show();
    kx::ui::StyledText& text = *window->changeInformation().styledText();
    UpdateReleaseNotes::render(text, QStringLiteral("# Big\n= 12 Twelve\n---\nbody"), {});
    const QTextDocument* document = text.document();
    QList<QTextBlock> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        blocks << block;
    // "Big", "12\tTwelve", "" (the separator's first line feed ends it), the
    // rule, "", "body", and the empty paragraph after the last line feed.
    ASSERT_EQ(blocks.size(), 7);
    EXPECT_EQ(blocks[0].text(), QStringLiteral("Big"));
    EXPECT_EQ(blocks[0].begin().fragment().charFormat().font().pixelSize(), 22);
    EXPECT_EQ(blocks[1].text(), QStringLiteral("12\tTwelve"));
    const QTextBlockFormat list = blocks[1].blockFormat();
    // The list line hangs: a left margin of 23 with an indent of -23 starts the number at 0, and
    // the tab stop at 23 lines the text up with its wrapped lines.
    ASSERT_EQ(list.tabPositions().size(), 1);
    EXPECT_EQ(list.tabPositions().first().position, 23);
    EXPECT_EQ(list.leftMargin(), 23);
    EXPECT_EQ(list.textIndent(), -23);
    EXPECT_EQ(list.bottomMargin(), 5);
    // The separator is a paragraph of blanks; the visible line is the strikethrough set on them,
    // so the text alone would show nothing.
    EXPECT_EQ(blocks[3].text(), QStringLiteral("\u00A0 \t \u00A0"));
    const QTextCharFormat rule = blocks[3].begin().fragment().charFormat();
    EXPECT_EQ(rule.intProperty(kx::ui::text::StrikethroughStyleProperty), 2);
    EXPECT_TRUE(rule.hasProperty(kx::ui::text::StrikethroughColorProperty));
    // The rule carries its colour in the strikethrough property, not as a text colour.
    EXPECT_FALSE(rule.hasProperty(QTextFormat::ForegroundBrush));
    // The text view draws the rule across the blanks, 2 points thick.
    auto* view = qobject_cast<QAbstractScrollArea*>(window->changeInformation().widget());
    ASSERT_TRUE(view);
    const QImage shown = view->viewport()->grab().toImage();
    // The rectangle is in document coordinates. It can be used on the picture of the viewport
    // because the notes have not been scrolled.
    const QRectF box = document->documentLayout()->blockBoundingRect(blocks[3]);
    // Counts the darker pixels down one column, 4 to the right of the paragraph's left edge. The
    // range of 2 to 4 leaves room for softened edges around a rule 2 thick.
    int ruled = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        ruled += shown.pixelColor(int(box.left()) + 4, y).lightness() < 230 ? 1 : 0;
    EXPECT_GE(ruled, 2);
    EXPECT_LE(ruled, 4);
    EXPECT_EQ(blocks[3].blockFormat().leftMargin(), 0);
    EXPECT_EQ(blocks[5].text(), QStringLiteral("body"));
    // The tab stop of the list line must not carry over into the paragraphs after it.
    EXPECT_EQ(blocks[5].blockFormat().tabPositions().size(), 0);
    EXPECT_EQ(blocks[5].begin().fragment().charFormat().font().pixelSize(), 13);
    EXPECT_EQ(document->rootFrame()->frameFormat().leftMargin(), 20);
    EXPECT_EQ(document->rootFrame()->frameFormat().topMargin(), 6);
}

TEST_F(UpdateWindowTest, ScrollingTheNotesDrawsThePocketOnlyAwayFromTheTop)
{
    QJsonObject item = goodItem();
    QStringList notes{QStringLiteral("# What's new"), QStringLiteral("---")};
    // Sixty lines are more than the page can show. Without an overflow the scroller would have no
    // range and the test would prove nothing, hence the assertion on its maximum.
    for (int i = 0; i < 60; ++i)
        notes << QStringLiteral("* Change %1").arg(i);
    item["i"] = notes.join(QLatin1Char('\n'));
    TLUpdateEngineV9Window& w = windowShowing({item});
    ASSERT_EQ(w.PagePanel1().value(), 2);
    auto* area = qobject_cast<QAbstractScrollArea*>(w.changeInformation().widget());
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(w.showsPocket);
    // The scroller glides on the clock; each step ends before the next.
    const auto scrollTo = [&](int value) {
        bar->setValue(value);
        clock.advanceMilliseconds(1000);
    };
    // A single step away from the top is enough to bring the pocket up; it does not wait for a
    // longer scroll.
    scrollTo(bar->singleStep());
    EXPECT_TRUE(w.showsPocket);
    scrollTo(bar->maximum() / 2);
    EXPECT_TRUE(w.showsPocket);
    w.Show();
    clock.advanceMilliseconds(5);
    const QImage scrolled = screenshot(w.widget(), QStringLiteral("update-notes-scrolled"));
    // Three rows of separator across the whole width, above the notes' top.
    QWidget* content = w.contentWidget();
    const QPoint origin = content->mapTo(w.widget(), QPoint(0, 0));
    // The picture covers the whole window, so positions inside the content are shifted by its
    // origin. With the notes at 84, the rows looked at are 83 to 85 of the content.
    const int y = w.changeInformation().top() - 1 + origin.y();
    // A sample 8 rows higher, at mid width, serves as the colour that the separator must differ
    // from.
    const QColor background = scrolled.pixelColor(w.width() / 2, y - 8);
    for (int dy : {0, 1, 2})
        for (int x : {2, w.width() / 2, w.width() - 40})   // the scroller draws its own
            EXPECT_NE(scrolled.pixelColor(origin.x() + x, y + dy), background) << "row " << dy << " x " << x;
    w.setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    clock.advanceMilliseconds(5);
    const QImage dark = screenshot(w.widget(), QStringLiteral("update-notes-scrolled-dark"));
    // The light picture is only compared with its surroundings; in the dark appearance the first
    // row has to match one exact colour.
    EXPECT_EQ(dark.pixelColor(origin.x() + w.width() / 2, y), QColor(2, 2, 2));
    w.setAppearanceName(QString());
    scrollTo(0);
    EXPECT_FALSE(w.showsPocket);

    // The log view's scrolling is not the notes'.
    w.showLog();
    auto* log = qobject_cast<QAbstractScrollArea*>(w.logViewer().widget());
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
    clock.advanceMilliseconds(1000);
    EXPECT_FALSE(w.showsPocket);
}

TEST_F(UpdateWindowTest, KeysAndTheContextMenuOpenTheLog)
{
    TLUpdateEngineV9Window& w = makeWindow();
    for (const QString& key : {QStringLiteral("l"), QStringLiteral("L")}) {
        // Back to the first page for each key, so the second key cannot pass on the page that the
        // first one opened.
        w.PagePanel1().setValue(0);
        EXPECT_TRUE(w.Event_KeyDown(key));
        EXPECT_EQ(w.PagePanel1().value(), 1);
    }
    w.PagePanel1().setValue(0);
    // The return value tells whether the key was handled: an unknown key gives false and leaves
    // the page alone.
    EXPECT_FALSE(w.Event_KeyDown(QStringLiteral("k")));
    EXPECT_EQ(w.PagePanel1().value(), 0);
    auto base = kx::ui::MenuItem::create();
    EXPECT_TRUE(w.Event_ConstructContextualMenu(*base, 10, 10));
    ASSERT_EQ(base->Count(), 1);
    EXPECT_EQ(base->Item(0)->Text(), QStringLiteral("View log..."));
    EXPECT_TRUE(w.Event_ContextualMenuAction(*base->Item(0)));
    EXPECT_EQ(w.PagePanel1().value(), 1);
    // An item that the window did not add must be reported as unhandled.
    auto other = kx::ui::MenuItem::create(QStringLiteral("Other"), kx::Variant(QStringLiteral("other")));
    EXPECT_FALSE(w.Event_ContextualMenuAction(*other));
    w.Show();
    clock.advanceMilliseconds(5);
    screenshot(w.widget(), QStringLiteral("update-log"));
}

TEST_F(UpdateWindowTest, PagesDrawInTheDarkAppearance)
{
    QJsonObject item = goodItem();
    item["i"] = "# What's new\n## Signing\n= 1 Faster\n= 12 Twelve\n---\n^ small print\nbody text";
    TLUpdateEngineV9Window& w = makeWindow();
    // Set before the run, so the notes are rendered with the dark appearance already in force.
    w.setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    w.engine().updateData = QString::fromUtf8(updatetest::signPayload(feedText({item})));
    w.engine().run();
    clock.advanceMilliseconds(300);
    ASSERT_EQ(w.PagePanel1().value(), 2);
    const QImage page = screenshot(w.widget(), QStringLiteral("update-page-dark"));
    const QPoint origin = w.contentWidget()->mapTo(w.widget(), QPoint(0, 0));
    // The point lies at 10 from the content's top, above the title at 23, so it shows the page's
    // background. Lightness runs from 0 to 255.
    EXPECT_LT(page.pixelColor(origin + QPoint(300, 10)).lightness(), 80);
    w.showPreferences();
    clock.advanceMilliseconds(300);
    screenshot(w.widget(), QStringLiteral("update-preferences-dark"));
    // Calls the engine's error display directly, which gives the error picture without a failing
    // request.
    w.engine().displayError(QStringLiteral("Unable to check for new version"), QStringLiteral("-1 offline"));
    screenshot(w.widget(), QStringLiteral("update-error-dark"));
    w.showLog();
    screenshot(w.widget(), QStringLiteral("update-log-dark"));
}
