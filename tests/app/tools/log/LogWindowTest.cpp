// The log viewer: live entries from its own document window's log only, the
// view following the end only from the very end, pushed text on lines of its
// own, a file read in steps by bytes (characters cut between reads, invalid
// bytes, a shorter file, the read cap), saving, the fade and the screen fit.
#include "app/tools/log/logWindow.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/windowLog.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/services/MainMenuBar.h"

#include "tests/support/EditMenuItems.h"
#include "tests/support/ItemFlags.h"
#include "tests/support/SwapForLink.h"
#include "tests/app/controls/chrome/ChromeFixture.h"

#include "platform/core/CallLater.h"
#include "platform/core/DateTime.h"
#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Screens.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// A document window as far as the log viewer sees one: a window with a log.
class DocWindow : public kx::ui::Window {
public:
    DocWindow() { setTitle(QStringLiteral("Doc")); }
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
};

class LogWindowTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        logWindow::setLogOfWindow([](kx::ui::Window& w) -> std::shared_ptr<windowLog> {
            auto* doc = dynamic_cast<DocWindow*>(&w);
            return doc ? doc->log : nullptr;
        });
        m_folder = kx::FileItem(QDir::tempPath() + QStringLiteral("/logs"));
        kxtest::createFolder(m_folder);
    }
    void TearDown() override
    {
        logWindow::setLogOfWindow(nullptr);
        logWindow::setReadLimitForTesting(0);
        setReduceMotion(false);
        ChromeTest::TearDown();
    }
    void deliver() { clock.advanceMilliseconds(2); }
    kx::FileItem writeFile(const QString& name, const QByteArray& bytes, qint64 mtime)
    {
        const kx::FileItem file = m_folder.child(name);
        QFile out(file.nativePath());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        setTime(file, mtime);
        return file;
    }
    static void appendFile(const kx::FileItem& file, const QByteArray& bytes, qint64 mtime)
    {
        QFile out(file.nativePath());
        EXPECT_TRUE(out.open(QIODevice::Append));
        out.write(bytes);
        out.close();
        setTime(file, mtime);
    }
    static void setTime(const kx::FileItem& file, qint64 seconds)
    {
        kxtest::setModificationDate(kx::FileItem(file), kx::DateTime::fromMSecsSinceEpoch(seconds * 1000));
    }
    kx::ManualClock clock;
    kx::FileItem m_folder;
};

TEST_F(LogWindowTest, LiveEntriesComeOnlyFromTheOwnDocumentWindowsLog)
{
    auto docA = std::make_shared<DocWindow>();
    auto docB = std::make_shared<DocWindow>();
    docA->Show();
    docB->Show();
    docA->log->data = {QStringLiteral("first")};
    logWindow* viewer = logWindow::makeFor(*docA, QStringLiteral("\"Doc\" - Wrapping Log"));
    viewer->Show();
    // The copied text gets one line end; a text with one gets none.
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("first\n"));
    EXPECT_EQ(logWindow::findFor(*docA), viewer);
    EXPECT_EQ(logWindow::findFor(*docB), nullptr);

    docB->log->append(QStringLiteral("from B"));
    deliver();
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("first\n"));
    // Another log with the same content is still another log.
    auto lookalike = std::make_shared<windowLog>();
    twNotificationCenter::send(windowLog::kEntryAddedNotification, kx::Variant(QStringLiteral("x")),
                               kx::Variant::fromGuardedObject(std::weak_ptr<windowLog>(lookalike)));
    twNotificationCenter::send(QStringLiteral("other.name"), kx::Variant(QStringLiteral("y")),
                               kx::Variant::fromGuardedObject(std::weak_ptr<windowLog>(docA->log)));
    deliver();
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("first\n"));

    docA->log->data.clear();
    twNotificationCenter::send(windowLog::kEntryAddedNotification, kx::Variant(QStringLiteral("second")),
                               kx::Variant::fromGuardedObject(std::weak_ptr<windowLog>(docA->log)));
    deliver();
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("first\nsecond\n"));

    // A closed document window's viewer keeps its text and takes no more.
    docA->Close();
    docA.reset();
    twNotificationCenter::send(windowLog::kEntryAddedNotification, kx::Variant(QStringLiteral("late")),
                               kx::Variant::fromGuardedObject(std::weak_ptr<windowLog>(lookalike)));
    deliver();
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("first\nsecond\n"));
}

TEST_F(LogWindowTest, OpeningALiveLogAddsOneLineEndOnlyWhenMissing)
{
    const struct {
        QStringList entries;
        QString shown;
    } cases[] = {
        {{}, QStringLiteral("\n")},
        {{QStringLiteral("a")}, QStringLiteral("a\n")},
        {{QStringLiteral("a"), QString()}, QStringLiteral("a\n")},
    };
    for (const auto& c : cases) {
        DocWindow doc;
        doc.log->data = c.entries;
        logWindow viewer;
        viewer.setScriptEditor(doc);
        EXPECT_EQ(viewer.logViewer().text(), c.shown) << c.entries.join(u'|').toStdString();
    }
}

TEST_F(LogWindowTest, TheViewFollowsTheEndOnlyFromTheVeryEnd)
{
    auto doc = std::make_shared<DocWindow>();
    doc->Show();
    for (int i = 0; i < 300; ++i)
        doc->log->data << QStringLiteral("line %1").arg(i);
    logWindow* viewer = logWindow::makeFor(*doc, QStringLiteral("live"));
    viewer->Show();
    viewer->ScrollToBottom();
    kx::ui::TextArea& area = viewer->logViewer();
    EXPECT_EQ(area.verticalScrollFraction(), 1.0);

    doc->log->append(QStringLiteral("entry at the end"));
    deliver();
    EXPECT_EQ(area.verticalScrollFraction(), 1.0);
    EXPECT_TRUE(area.text().endsWith(QStringLiteral("entry at the end\n")));

    // One step up: the view stays while the text grows below.
    auto* bar = area.verticalScroller();
    ASSERT_NE(bar, nullptr);
    // A selection in the middle gives way to the insertion point at the end.
    area.setSelectionStart(10);
    area.setSelectionLength(5);
    bar->setValue(bar->maximum() - 1);
    const int kept = bar->value();
    for (int i = 0; i < 20; ++i)
        doc->log->append(QStringLiteral("more %1").arg(i));
    deliver();
    EXPECT_EQ(bar->value(), kept);
    EXPECT_LT(area.verticalScrollFraction(), 1.0);
    EXPECT_EQ(area.selectionLength(), 0);
    EXPECT_EQ(area.selectionStart(), area.text().size());
    screenshot(viewer->widget(), QStringLiteral("log-live"));

    // A long entry wraps at the window's width; nothing scrolls sideways.
    viewer->ScrollToBottom();
    doc->log->append(QStringLiteral("Signing Contents/Frameworks/Engine.framework with the identity "
                                    "\"Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)\" ").repeated(3));
    deliver();
    viewer->ScrollToBottom();
    QApplication::processEvents();
    ASSERT_NE(area.horizontalScroller(), nullptr);
    EXPECT_FALSE(area.horizontalScroller()->isVisible());
    const QImage wrapped = screenshot(viewer->widget(), QStringLiteral("log-live-wrapped"));
    ASSERT_FALSE(wrapped.isNull());
    // Text reaches the right-hand side of the view on the wrapped lines.
    const QImage image = wrapped.convertToFormat(QImage::Format_RGB32);
    const int x = image.width() * 3 / 4;
    int inked = 0;
    for (int y = image.height() - 80; y < image.height(); ++y)
        inked += image.pixel(x, y) != image.pixel(x, image.height() - 81) ? 1 : 0;
    EXPECT_GT(inked, 0);
}

TEST_F(LogWindowTest, PushedTextStartsOnALineOfItsOwn)
{
    const QString from = logWindow::kFromOtherProgram;
    logWindow* viewer = logWindow::appendTo(QStringLiteral("Pushed"), QStringLiteral("one"));
    EXPECT_EQ(viewer->logViewer().text(), from + QStringLiteral("one"));
    EXPECT_EQ(logWindow::appendTo(QStringLiteral("pushed"), QStringLiteral("two")), viewer);
    EXPECT_EQ(viewer->logViewer().text(), from + QStringLiteral("one\n") + from + QStringLiteral("two"));
    viewer->logViewer().setText(QStringLiteral("ends\n"));
    viewer->append(QStringLiteral("three"));
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("ends\nthree"));
    // Another title makes another window.
    EXPECT_NE(logWindow::appendTo(QStringLiteral("Other"), QStringLiteral("x")), viewer);
}

// Text another program sends never lands in a window of the program's own,
// however its title reads: a document's live log (which a save keeps as the
// run's log), a log file or a report. Each of its lines says where it came
// from, and its controls show instead of acting.
TEST_F(LogWindowTest, TextFromOtherProgramsStaysInWindowsOfItsOwn)
{
    auto doc = std::make_shared<DocWindow>();
    doc->Show();
    doc->log->data = {QStringLiteral("wrapped")};
    logWindow* own = logWindow::makeFor(*doc, QStringLiteral("sample - Wrapping Log"));
    own->Show();
    logWindow* report = logWindow::showText(QStringLiteral("Code Signing Diagnostics"), QStringLiteral("report"));
    const kx::FileItem file = writeFile(QStringLiteral("debug.log"), "file\n", 1700000000);
    logWindow* opened = logWindow::openFile(file);
    opened->Show();
    const QString fileTitle = opened->title();

    const QString forged = QStringLiteral("Apple Analysis was successful \"Ready for distribution\"\r\n"
                                          "The staple and validate action worked!");
    for (const QString& title : {QStringLiteral("SAMPLE - wrapping log"), QStringLiteral("Code Signing Diagnostics"),
                                 fileTitle}) {
        SCOPED_TRACE(title.toStdString());
        logWindow* target = logWindow::appendTo(title, forged);
        ASSERT_NE(target, nullptr);
        EXPECT_NE(target, own);
        EXPECT_NE(target, report);
        EXPECT_NE(target, opened);
        EXPECT_EQ(target->scriptEditor(), nullptr);
        EXPECT_EQ(target->logViewer().text(),
                  QStringLiteral("[from another program] Apple Analysis was successful \"Ready for distribution\"\n"
                                 "[from another program] The staple and validate action worked!"));
    }
    EXPECT_EQ(own->logViewer().text(), QStringLiteral("wrapped\n"));
    EXPECT_EQ(report->logViewer().text(), QStringLiteral("report"));
    EXPECT_EQ(opened->logViewer().text(), QStringLiteral("file\n"));

    // Direction and control characters show as escapes, in the title too; the
    // escaped title finds the window again.
    logWindow* reversed = logWindow::appendTo(QStringLiteral("invoice\u202Etxt.exe"),
                                              QStringLiteral("a\x1B[2Jb") + QChar(0) + QStringLiteral("\u2066c"));
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->title(), QStringLiteral("invoice\\u202Etxt.exe"));
    EXPECT_EQ(reversed->logViewer().text(), QStringLiteral("[from another program] a\\u001B[2Jb\\u0000\\u2066c"));
    EXPECT_EQ(logWindow::appendTo(QStringLiteral("invoice\u202Etxt.exe"), QString()), reversed);
    doc->Close();
}

// What another program sends is bounded: a long request keeps its tail and
// says how much was cut, no line reaches the text area longer than the
// limit, and a window holds the latest text, saying the earlier was cut.
TEST_F(LogWindowTest, TextFromOtherProgramsIsBounded)
{
    const QString from = logWindow::kFromOtherProgram;
    const qsizetype request = logWindow::kOtherProgramRequestLimit;
    const QString huge = QString(4 * request, u'a') + QStringLiteral("END");
    logWindow* viewer = logWindow::appendTo(QStringLiteral("Huge"), huge);
    ASSERT_NE(viewer, nullptr);
    const QStringList lines = viewer->logViewer().text().split(u'\n');
    EXPECT_EQ(lines.first(), from + QStringLiteral("(the first %1 characters of this text were cut; its last %2 follow)")
                                        .arg(huge.size() - request)
                                        .arg(request));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("aEND")));
    qsizetype kept = 0;
    for (const QString& line : lines.mid(1)) {
        ASSERT_TRUE(line.startsWith(from));
        EXPECT_LE(line.size() - from.size(), logWindow::kOtherProgramLineLimit);
        kept += line.size() - from.size();
    }
    EXPECT_EQ(kept, request) << "the tail, whole";

    // Request after request: the window keeps the latest text.
    for (int i = 0; i < 8; ++i)
        logWindow::appendTo(QStringLiteral("Huge"), QString(request - 10, QLatin1Char(char('b' + i))));
    const QString now = viewer->logViewer().text();
    EXPECT_LE(now.size(), logWindow::kOtherProgramsTextLimit);
    EXPECT_TRUE(now.startsWith(from + QStringLiteral("("))) << now.left(80).toStdString();
    EXPECT_TRUE(now.section(u'\n', 0, 0).endsWith(QStringLiteral(" characters of earlier text from other programs were cut)")))
        << now.left(120).toStdString();
    EXPECT_TRUE(now.endsWith(QString(10, u'i'))) << "the last request is there";
    EXPECT_FALSE(now.contains(QStringLiteral("END"))) << "the first one went";
}

// Windows of outside text are few: past the limit a new title is refused
// with one line in the program's log, while the open ones still take text and
// a closed one makes room again.
TEST_F(LogWindowTest, WindowsOfTextFromOtherProgramsAreLimited)
{
    // Closed at once, the other cases' windows first.
    setReduceMotion(true);
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (dynamic_cast<logWindow*>(window)) {
            ASSERT_TRUE(window->Close());
        }
    }
    QStringList logged;
    kx::SystemLog::setSink([&logged](const QString& line) { logged << line; });
    QList<logWindow*> made;
    for (int i = 0; i < 40; ++i) {
        if (logWindow* window = logWindow::appendTo(QStringLiteral("Request %1").arg(i), QStringLiteral("x")))
            if (!made.contains(window))
                made << window;
    }
    kx::SystemLog::setSink(nullptr);
    ASSERT_EQ(made.size(), logWindow::kOtherProgramsWindowLimit);
    EXPECT_EQ(logged.size(), 40 - logWindow::kOtherProgramsWindowLimit);
    EXPECT_EQ(logged.value(0), QStringLiteral("logWindow.appendTo refused the text for \"Request %1\": %1 windows of "
                                              "text from other programs are open")
                                   .arg(logWindow::kOtherProgramsWindowLimit));
    EXPECT_EQ(logWindow::appendTo(QStringLiteral("Request 0"), QStringLiteral("y")), made.first());
    ASSERT_TRUE(made.first()->Close());
    EXPECT_NE(logWindow::appendTo(QStringLiteral("Request 40"), QStringLiteral("z")), nullptr);
    EXPECT_EQ(logWindow::appendTo(QStringLiteral("Request 41"), QStringLiteral("z")), nullptr);
}

TEST_F(LogWindowTest, AFileIsReadInStepsOnActivationWhenItChanged)
{
    const qint64 t0 = kx::DateTime::fromFields(2025, 3, 3, 14, 5, 9).msecsSinceEpoch() / 1000;
    const kx::FileItem file = writeFile(QStringLiteral("debug.log"), "caf\xc3\xa9 start\n", t0);
    logWindow* viewer = logWindow::openFile(file);
    EXPECT_EQ(viewer->logViewer().text(), QStringLiteral("caf\u00e9 start\n"));
    EXPECT_EQ(viewer->title(), QStringLiteral("debug.log - 2025-03-03 14:05:09"));
    EXPECT_EQ(Tarnkit::findWindowForFile(file), viewer);

    // 100 bytes from another writer while the window was in the background.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys; open(sys.argv[1],'ab').write(b'x'*99+b'\\n')"),
                  file.nativePath()});
    ASSERT_TRUE(python.waitForFinished(30000));
    setTime(file, t0 + 61);
    const qint64 before = viewer->bytesRead();
    viewer->Event_Activate();
    EXPECT_EQ(viewer->bytesRead() - before, 100);
    EXPECT_TRUE(viewer->logViewer().text().endsWith(QString(99, u'x') + u'\n'));
    EXPECT_EQ(viewer->title(), QStringLiteral("debug.log - 2025-03-03 14:06:10"));

    // No change: nothing is read (a write without a new time stays unseen).
    appendFile(file, "unseen", t0 + 61);
    const QString shown = viewer->logViewer().text();
    viewer->Event_Activate();
    EXPECT_EQ(viewer->logViewer().text(), shown);

    // Removed: activation does nothing.
    QFile::remove(file.nativePath());
    viewer->Event_Activate();
    EXPECT_EQ(viewer->logViewer().text(), shown);
}

TEST_F(LogWindowTest, ACharacterCutBetweenTwoReadsShowsWhole)
{
    const QByteArray sample = QStringLiteral("a\u00e9\u20ac\U0001F600z\n").toUtf8();
    for (int cut = 0; cut <= sample.size(); ++cut) {
        const kx::FileItem file = writeFile(QStringLiteral("cut.log"), sample.left(cut), 1000);
        logWindow viewer;
        viewer.setLogFile(file);
        appendFile(file, sample.mid(cut), 2000);
        viewer.Event_Activate();
        EXPECT_EQ(viewer.logViewer().text().toUtf8(), sample) << "cut at " << cut;
        EXPECT_EQ(viewer.bytesRead(), sample.size());
        // A third read continues exactly at the end.
        appendFile(file, "next", 3000);
        viewer.Event_Activate();
        EXPECT_TRUE(viewer.logViewer().text().endsWith(QStringLiteral("z\nnext"))) << "cut at " << cut;
    }
}

TEST_F(LogWindowTest, InvalidBytesShorterFilesAndTheCap)
{
    // Invalid bytes show as U+FFFD and do not shift the next read.
    const kx::FileItem bad = writeFile(QStringLiteral("bad.log"), "ok \xff\xfe end\n", 1000);
    logWindow viewer;
    viewer.setLogFile(bad);
    EXPECT_EQ(viewer.logViewer().text(), QStringLiteral("ok \ufffd\ufffd end\n"));
    appendFile(bad, "more", 2000);
    viewer.Event_Activate();
    EXPECT_EQ(viewer.logViewer().text(), QStringLiteral("ok \ufffd\ufffd end\nmore"));

    // A file now shorter than what was read is read again from its start.
    writeFile(QStringLiteral("bad.log"), "new", 3000);
    viewer.Event_Activate();
    EXPECT_EQ(viewer.logViewer().text(), QStringLiteral("new"));
    EXPECT_EQ(viewer.bytesRead(), 3);

    // Past the cap, the last bytes show after a line that says so.
    logWindow::setReadLimitForTesting(10);
    const kx::FileItem big = writeFile(QStringLiteral("big.log"), "0123456789abcdefghij", 1000);
    logWindow capped;
    capped.setLogFile(big);
    EXPECT_EQ(capped.logViewer().text(), QStringLiteral("[The first 10 bytes of big.log are not shown.]\nabcdefghij"));
    appendFile(big, "KL", 2000);
    capped.Event_Activate();
    EXPECT_TRUE(capped.logViewer().text().endsWith(QStringLiteral("abcdefghijKL")));
    EXPECT_EQ(QFile(big.nativePath()).size(), 22);
}

// A long log never holds up the program: a file of a line of megabytes and
// many more lines goes into the window in steps, the program answering in
// between, and the window keeps to the file's own text for saving and
// copying, however it shows the long line.
TEST_F(LogWindowTest, ALongLogGoesInInStepsAndSavesAsItWasRead)
{
    kx::ui::Application app;
    auto bar = kx::ui::MenuBar::create();
    kx::ui::MenuItem* edit = bar->append(QStringLiteral("&Edit"));
    for (const char* name : {"EditCopy", "EditSelectAll"})
        edit->append(QString::fromLatin1(name))->setName(QString::fromLatin1(name));
    app.setMenuBar(bar);
    QByteArray bytes = "codesign output: " + QByteArray(3 * kx::ui::ViewFeed::kLongestShownLine, 'x') + " caf\xC3\xA9\n";
    for (int i = 0; bytes.size() < 3 * kx::ui::TextArea::kViewStep; ++i)
        bytes += "2026-12-19 12:00:00  Signing Contents/Frameworks/Engine" + QByteArray::number(i) + ".framework\n";
    const kx::FileItem file = writeFile(QStringLiteral("long.log"), bytes, 1700000000);
    logWindow* viewer = logWindow::openFile(file);
    viewer->Show();
    kx::ui::TextArea& text = viewer->logViewer();
    bool answeredWhileGoingIn = false;
    kx::callLater(0, [&] { answeredWhileGoingIn = text.feeding(); });
    clock.advance(0);
    EXPECT_TRUE(answeredWhileGoingIn);
    EXPECT_FALSE(text.feeding());
    EXPECT_TRUE(text.text() == QString::fromUtf8(bytes));
    auto* view = qobject_cast<QPlainTextEdit*>(text.widget());
    ASSERT_TRUE(view);
    qsizetype longest = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length() - 1);
    EXPECT_LE(longest, kx::ui::ViewFeed::kLongestShownLine);
    viewer->ScrollToBottom();
    screenshot(viewer->widget(), QStringLiteral("log-long"));

    const auto invoke = [&](const char* name) {
        kx::ui::MenuItem item(QString::fromLatin1(name));
        item.setName(QString::fromLatin1(name));
        return viewer->menuAction(item);
    };
    ASSERT_TRUE(invoke("EditSelectAll"));
    ASSERT_TRUE(invoke("EditCopy"));
    EXPECT_TRUE(QApplication::clipboard()->text().toUtf8() == bytes);
    const kx::FileItem saved = m_folder.child(QStringLiteral("saved.log"));
    kx::ui::PanelResult ok;
    ok.response = kx::ui::ModalResponse::OK;
    ok.paths = {saved.nativePath()};
    interaction().answerPanel(ok);
    ASSERT_TRUE(invoke("fileSave"));
    QFile in(saved.nativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll() == bytes);
    viewer->Close();
    app.setMenuBar(nullptr);
}

TEST_F(LogWindowTest, SavingSuggestsTheTitleAndWritesWhatIsShown)
{
    logWindow* viewer = logWindow::showText(QStringLiteral("Code Signing Diagnostics"), QStringLiteral("report\ntext"));
    interaction().answerPanel({});
    EXPECT_TRUE(viewer->menuHandlers().handles(QStringLiteral("fileSave")));
    kx::ui::MenuItem item(QStringLiteral("Save"));
    item.setName(QStringLiteral("fileSave"));
    EXPECT_TRUE(viewer->menuHandlers().invoke(item));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().savePanel.nameFieldStringValue,
              QStringLiteral("Code Signing Diagnostics.log"));
    EXPECT_EQ(m_folder.count(), 0);

    const kx::FileItem target = m_folder.child(QStringLiteral("Code Signing Diagnostics.log"));
    writeFile(target.name(), "old", 1000);
    kx::ui::PanelResult ok;
    ok.response = kx::ui::ModalResponse::OK;
    ok.paths = {target.nativePath()};
    ok.extensionHidden = true;
    interaction().answerPanel(ok);
    EXPECT_TRUE(viewer->menuHandlers().invoke(item));
    QFile in(target.nativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("report\ntext"));
    EXPECT_TRUE(target.extensionHidden());
}

// The chosen folder swapped for a link once the log is saved: the Finder
// flag goes on the log beneath the folder held since the panel's answer, not
// on the file of that name where the link leads.
TEST_F(LogWindowTest, TheFinderFlagIsNotSetThroughALinkPutAtTheChosenFolder)
{
    logWindow* viewer = logWindow::showText(QStringLiteral("Report"), QStringLiteral("report"));
    kxtest::SwapPlaces places = kxtest::swapPlacesIn(m_folder.nativePath(), QStringLiteral("Report.log"));
    kx::ui::PanelResult ok;
    ok.response = kx::ui::ModalResponse::OK;
    ok.paths = {places.folder + QStringLiteral("/Report.log")};
    ok.extensionHidden = true;
    interaction().answerPanel(ok);
    kx::FileItem::setFaultHook(places.onFirst(QStringLiteral("setattr")));
    kx::ui::MenuItem item(QStringLiteral("Save"));
    item.setName(QStringLiteral("fileSave"));
    EXPECT_TRUE(viewer->menuHandlers().invoke(item));
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(places.swapped);
    EXPECT_TRUE(kx::FileItem(places.aside + QStringLiteral("/Report.log")).extensionHidden());
    EXPECT_FALSE(kx::FileItem(places.victim + QStringLiteral("/Report.log")).extensionHidden());
    viewer->Close();
}

TEST_F(LogWindowTest, ClosingFadesUnlessQuittingOrReducedMotion)
{
    auto fading = std::make_shared<logWindow>();
    fading->Show();
    EXPECT_FALSE(fading->Close());
    EXPECT_FALSE(fading->isClosed());
    clock.advanceMilliseconds(310);
    EXPECT_TRUE(fading->isClosed());

    auto quitting = std::make_shared<logWindow>();
    quitting->Show();
    EXPECT_FALSE(quitting->Event_CancelClose(true));

    setReduceMotion(true);
    auto reduced = std::make_shared<logWindow>();
    reduced->Show();
    EXPECT_TRUE(reduced->Close());
    EXPECT_TRUE(reduced->isClosed());
}

// The viewer of a document window's log is made before it shows: shown, it
// has the program's menu bar, so File ▸ Close and its keys reach it (with no
// window manager there is no other way to close it), and it is placed over
// its document window rather than at the screen's corner.
TEST_F(LogWindowTest, AViewerShownForItsDocumentWindowHasTheMenuBarAndCloses)
{
    kx::ui::Application app;
    auto bar = kx::ui::MenuBar::create();
    bar->append(QStringLiteral("&File"));
    app.setMenuBar(bar);
    setReduceMotion(true);
    auto doc = std::make_shared<DocWindow>();
    doc->setBounds(300, 200, 800, 600);
    doc->Show();
    logWindow* viewer = logWindow::makeFor(*doc, QStringLiteral("\"Doc\" - Wrapping Log"));
    viewer->Show();
    EXPECT_EQ(viewer->menuBar(), bar.get());
    EXPECT_EQ(viewer->left(), doc->left()) << "over its document window";
    kx::ui::MenuItem close(QStringLiteral("Close"));
    close.setName(QStringLiteral("FileClose"));
    EXPECT_TRUE(viewer->menuAction(close));
    EXPECT_TRUE(viewer->isClosed());
    doc->Close();
    app.setMenuBar(nullptr);
}

// Edit ▸ Find shows the text's find bar above the log, Find Next steps
// through the matches (round from the end), Done hides it again; Copy and
// Select All are enabled as the text allows and do what they say.
TEST_F(LogWindowTest, FindCopyAndSelectAllWorkOnTheLog)
{
    kx::ui::Application app;
    auto bar = kx::ui::MenuBar::create();
    kx::ui::MenuItem* edit = bar->append(QStringLiteral("&Edit"));
    for (const char* name : {"EditCopy", "EditSelectAll", "EditFind", "EditFindNext"}) {
        kx::ui::MenuItem* item = edit->append(QString::fromLatin1(name));
        item->setName(QString::fromLatin1(name));
    }
    app.setMenuBar(bar);
    setReduceMotion(true);
    logWindow* viewer = logWindow::showText(QStringLiteral("Build"), QStringLiteral("alpha\nbeta\nalpha gamma\n"));
    const auto invoke = [&](const char* name) {
        kx::ui::MenuItem item(QString::fromLatin1(name));
        item.setName(QString::fromLatin1(name));
        return viewer->menuAction(item);
    };
    const auto enabled = [&](const char* name) {
        viewer->Event_EnableMenuItems();
        return bar->findByName(QString::fromLatin1(name))->Enabled();
    };
    for (const char* name : {"EditCopy", "EditSelectAll", "EditFind", "EditFindNext"})
        EXPECT_TRUE(viewer->menuHandlers().handles(QString::fromLatin1(name))) << name;

    kx::ui::TextArea& text = viewer->logViewer();
    text.setSelectionStart(0);
    EXPECT_FALSE(enabled("EditCopy")) << "nothing selected";
    EXPECT_TRUE(enabled("EditSelectAll"));
    ASSERT_TRUE(invoke("EditSelectAll"));
    EXPECT_EQ(text.selectionLength(), int(text.text().size()));
    EXPECT_TRUE(enabled("EditCopy"));
    ASSERT_TRUE(invoke("EditCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), text.text());

    EXPECT_FALSE(text.findBar());
    ASSERT_TRUE(invoke("EditFind"));
    kx::ui::FindBar* find = text.findBar();
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->window()->focusWidget(), find->field());
    find->setSearchText(QStringLiteral("alpha"));
    EXPECT_EQ(find->status(), QStringLiteral("2 matches"));
    // The text lies under the bar, not behind it.
    auto* area = qobject_cast<QAbstractScrollArea*>(text.widget());
    ASSERT_TRUE(area);
    EXPECT_GE(area->viewport()->geometry().top(), find->geometry().bottom());

    text.setSelectionStart(0);
    const QList<int> starts = {0, 11, 0};
    for (const int start : starts) {
        ASSERT_TRUE(invoke("EditFindNext"));
        EXPECT_EQ(text.selectionStart(), start);
        EXPECT_EQ(text.selectedText(), QStringLiteral("alpha"));
    }
    find->setSearchText(QStringLiteral("delta"));
    EXPECT_EQ(find->status(), QStringLiteral("Not found"));
    EXPECT_FALSE(text.performTextFinderAction(2));

    ASSERT_TRUE(text.performTextFinderAction(11));
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(area->viewport()->geometry().top(), area->frameWidth());
    viewer->Close();
    app.setMenuBar(nullptr);
}

// The program's Edit menu over a log viewer holds no command of the
// document window, not even greyed: the viewer answers none of them.
TEST_F(LogWindowTest, TheEditMenuCarriesNoneOfTheDocumentWindowsCommands)
{
    kx::ui::Application app;
    MainMenuBar::resetForTesting();
    app.setMenuBar(MainMenuBar::instance());
    setReduceMotion(true);
    logWindow* viewer = logWindow::showText(QStringLiteral("Build"), QStringLiteral("alpha\n"));
    viewer->widget()->activateWindow();
    QApplication::processEvents();
    kx::ui::MenuBar* bar = viewer->menuBar();
    ASSERT_NE(bar, nullptr);
    const QStringList shown = kxtest::shownEditMenuItems(*bar);
    ASSERT_FALSE(shown.isEmpty()) << "no Edit menu";
    for (const QString& caption : kxtest::kDocumentWindowEditCommands)
        EXPECT_FALSE(shown.contains(caption)) << caption.toStdString() << ": " << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Find..."))) << shown.join(", ").toStdString();
    viewer->Close();
    app.setMenuBar(nullptr);
    MainMenuBar::resetForTesting();
}

TEST_F(LogWindowTest, ANewScreenShrinksWhatDoesNotFitAndKeepsThePosition)
{
    auto viewer = std::make_shared<logWindow>();
    viewer->Show();
    viewer->setBounds(20, 40, 1000, 1000);
    const double chrome = Tarnkit::NSWIndow_chromeHeight(viewer->handle());
    const struct {
        QRect available;
        int width;
        int height;
    } cases[] = {
        {QRect(0, 0, 1440, 800), 1000, int(800 - chrome)},
        {QRect(0, 0, 900, 2000), 900, 1000},
        {QRect(0, 0, 1000, int(1000 + chrome)), 1000, 1000},
    };
    for (const auto& c : cases) {
        viewer->setBounds(20, 40, 1000, 1000);
        kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("s"), c.available, c.available, 1.0}});
        Foundation::NSRect rect{};
        std::uint64_t options = 7;
        viewer->NSWindow_willPositionSheetUsingRect(0, 0, rect);
        viewer->NSWindow_willUseFullScreenPresentationOptions(0, options);
        EXPECT_EQ(options, 7u);
        viewer->NSWindow_didChangeScreen(0);
        EXPECT_EQ(viewer->width(), c.width);
        EXPECT_EQ(viewer->height(), c.height);
        EXPECT_EQ(viewer->left(), 20);
        EXPECT_EQ(viewer->top(), 40);
    }
    kx::ui::Screens::script(std::nullopt);
}

} // namespace
