// The application box of the document header: what it shows of a bundle, a
// single Mach-O file and a folder with an executable (versions, architectures,
// dates near and far on the program's clock), its context menu per kind of
// source, the counting of clicks on the tick clock with the open dialog as a
// sheet, and the files of a drop or a choice reaching the window's listener in
// order. Sources are made by the kit's builder, clang and ld64.lld.
#include "tests/app/pages/PageHostWindow.h"
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include "app/document/header/cGroupAppInfoShort.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/FileTypes1.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/interaction/DragItem.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

namespace {

using kxtest::ScriptedInteraction;

// A framework window that is a document window to the box, and listens as
// the real window does: what reaches it, in order.
class BoxWindow : public kxtest::PageHostWindow, public twNotificationListener {
public:
    // One message as it arrived. Files are kept by name, which is enough to compare their order,
    // and the sender is a bare pointer meant for comparing identity.
    struct Received {
        QString name;
        QStringList files;
        const kx::ui::Control* sender;
    };
    QList<Received> received;

    // Takes the value as an array of file items, one message per call, so two drops must show up
    // as two entries and not as one merged list.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        QStringList files;
        for (const kx::Variant& entry : value.toArray())
            files << entry.toFileItem().name();
        received.append({name, files, sender.toObject<kx::ui::Control>().get()});
    }
};

// The scripted service, also writing down each menu as offered: entries in
// order, "-" for a separator, a disabled entry marked.
class MenuRecordingInteraction : public ScriptedInteraction {
public:
    QStringList lastMenu;
    // Called at the moment the menu would be on screen, before the scripted answer is given, so a
    // test can look at the box's state during the menu.
    std::function<void()> whileOpen;
    // Writes the entries down before handing over to the scripted service, which returns the
    // chosen action. The list is emptied each time, so it describes the latest menu.
    QAction* popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned) override
    {
        if (whileOpen)
            whileOpen();
        lastMenu.clear();
        for (const QAction* action : menu->actions())
            lastMenu << (action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" [off]")));
        return ScriptedInteraction::popUpMenu(menu, view, location, positioned);
    }
};

// Puts the box into a shown document window with scripted dialogs, a recorded workspace and a
// manual clock. The box takes its source from two places: displayAppInfo is handed the application
// to show, while the context menu works on the document's sourceApp.
class AppInfoBoxTest : public kxtest::ItemViewTest {
protected:
    void SetUp() override
    {
        ItemViewTest::SetUp();
        // The recorder takes the place of the base fixture's service, so both members must point
        // to the same object; otherwise answers would be queued on one and asked of the other.
        recorder = std::make_shared<MenuRecordingInteraction>();
        m_interaction = recorder;
        kx::ui::Interaction::install(recorder);
        Tarnkit::installInteractionDialogs();
        FileTypes1::start();
        AppKit::installImageHelpers();
        // Bundles show their own icons, as the program reads them.
        IcnsImageReader::registerReader();
        // The box's own lines (the icon reader writes its own).
        kx::SystemLog::setSink([this](const QString& line) {
            // Other classes log here as well. Keeping the box's own lines lets a test expect an
            // empty list or one exact line.
            if (line.startsWith(QLatin1String("cGroupAppInfoShort")))
                logged << line;
        });
        // Made here and not with the fixture, because it needs the sandbox.
        workspace.emplace(m_sandbox);
        // A system that has been up a while: the first click is long after tick 0.
        clock.advanceSeconds(100);

        boxWindow = std::make_shared<BoxWindow>();
        boxWindow->setBounds(100, 100, 262, 148);
        // The window takes ownership and the returned pointer is just borrowed, so box must not be
        // used after the window is released.
        box = boxWindow->addControl(std::make_unique<cGroupAppInfoShort>());
        box->setFrame(20, 20, 222, 108);
        document = kestrixDocument::create();
        boxWindow->setDocument(document);
        boxWindow->Show();
        QApplication::processEvents();
    }
    // The window goes first, while the services it may still call are installed. The sink captures
    // this and is therefore removed before the fixture ends, and the base class is torn down last.
    void TearDown() override
    {
        // The check covers a set-up that stopped early as well as a window that is already closed.
        if (boxWindow && boxWindow->isOpen())
            boxWindow->Close();
        boxWindow.reset();
        kx::SystemLog::setSink({});
        kx::ui::registerIcnsReader({});
        Tarnkit::removeInteractionDialogs();
        ItemViewTest::TearDown();
    }

    // Reports a failure but still returns the null pointer, since a fatal assertion cannot be used
    // in a function with a result. A null passed on to displayAppInfo would show the prompt.
    std::shared_ptr<TWSourceApplication> open(const QString& path)
    {
        QString error;
        auto application = TWSourceApplication::createWithPath(path, error);
        EXPECT_TRUE(application) << error.toStdString();
        return application;
    }
    // The kit's sample bundle, optionally with its Info.plist versions set
    // (an absent value removes the key).
    QString sampleApp(const QString& name, const char* shortVersion = "1.2.3", const char* build = "123")
    {
        const QString path = m_sandbox.path(name + QStringLiteral(".app"));
        kxtest::makeSampleApp(path);
        // The script gets the bundle path, the short version and the build as arguments 1 to 3.
        // Each key is removed first and set again unless its argument is "-", the mark for an
        // absent value, so a version that is literally "-" cannot be made this way.
        const QString script = QStringLiteral(
            "import plistlib,sys\n"
            "p=sys.argv[1]+'/Contents/Info.plist'; d=plistlib.load(open(p,'rb'))\n"
            "for k,v in (('CFBundleShortVersionString',sys.argv[2]),('CFBundleVersion',sys.argv[3])):\n"
            "    d.pop(k,None)\n"
            "    if v!='-': d[k]=v\n"
            "plistlib.dump(d,open(p,'wb'))\n");
        EXPECT_TRUE(kxtest::runProgram(QStringLiteral("python3"),
                                       {QStringLiteral("-c"), script, path, QString::fromUtf8(shortVersion ? shortVersion : "-"),
                                        QString::fromUtf8(build ? build : "-")})
                        .ok());
        return path;
    }
    // A thin arm64 executable made by clang and ld64.lld.
    QString singleFile(const QString& path)
    {
        // QFile::copy neither creates folders nor overwrites a file, so the folder is made first
        // and a path can be used once per test.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")), path));
        // Adds the owner's execute permission to whatever the fixture file has, as the copy takes
        // over its permissions.
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // Sets the date of the item itself, to the second and in local time; for a bundle that is the
    // outer folder. The assertion leaves this function but not the calling test.
    void touch(const QString& path, const QDateTime& when)
    {
        ASSERT_TRUE(kxtest::runProgram(QStringLiteral("touch"),
                                       {QStringLiteral("-d"), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), path})
                        .ok());
    }
    // Noon of the clock's day, `days` back, local time.
    QDateTime clockDay(int days) const
    {
        // Counted from the manual clock, not the system's, because the box decides between "Today"
        // and "Yesterday" by the same clock. The middle of the day keeps the time away from
        // midnight.
        const QDate today = QDateTime::fromMSecsSinceEpoch(clock.wallMilliseconds()).date();
        return QDateTime(today.addDays(-days), QTime(12, 34));
    }
    // Uses the default locale at the time of the call, so a test that changes the locale must do
    // so before.
    static QString shortTime(const QDateTime& when) { return QLocale().toString(when.time(), QLocale::ShortFormat); }

    // The box shows one text of two lines: versions and architectures first, the date second.
    QStringList lines() const { return box->appVersionNumber()->text().split(QLatin1Char('\n')); }
    // A press on the box, as the user makes it.
    void press(Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        // Box coordinates: 4 pixels above the bottom edge of a box 108 high.
        QTest::mousePress(box->widget(), button, modifiers, QPoint(5, 104));
        QTest::mouseRelease(box->widget(), button, modifiers, QPoint(5, 104));
    }
    // The box's mouse-down while a right click is the current event.
    bool contextualMouseDown()
    {
        // The right click goes to a separate widget. That makes it the program's current event
        // without the box receiving it, so the direct call below is the one mouse-down the box
        // sees.
        if (!m_bystander)
            m_bystander = std::make_unique<QWidget>();
        QTest::mousePress(m_bystander.get(), Qt::RightButton, {}, QPoint(1, 1));
        // Has to happen between press and release, while the right press still counts as the
        // current event.
        const bool claimed = box->Event_MouseDown(5, 5);
        QTest::mouseRelease(m_bystander.get(), Qt::RightButton, {}, QPoint(1, 1));
        return claimed;
    }
    // A second has 60 ticks and the clock advances in microseconds: 30 ticks become 500,000. The
    // fraction is cut off, so a single tick is 16,666.
    void ticks(double count) { clock.advance(qint64(count * 1'000'000 / 60.0)); }

    std::shared_ptr<MenuRecordingInteraction> recorder;
    std::optional<kxtest::WorkspaceRecord> workspace;
    // Lines the box itself has logged since set-up, in order.
    QStringList logged;
    std::shared_ptr<BoxWindow> boxWindow;
    cGroupAppInfoShort* box = nullptr;
    // Belongs to the window as well. A test sets its sourceApp to choose what a contextual click
    // works on.
    std::shared_ptr<kestrixDocument> document;
};

TEST_F(AppInfoBoxTest, ShowsEachKindOfSourceWithItsVersionArchitecturesAndDate)
{
    // Dates show in the user's format; the English one is read here.
    const struct EnglishDates {
        // Takes the default locale in force before the constructor body changes it. The destructor
        // puts it back even when a fatal assertion leaves the test early.
        QLocale before;
        EnglishDates() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        ~EnglishDates() { QLocale::setDefault(before); }
    } english;
    const QString folder = m_sandbox.path(QStringLiteral("Tool Folder"));
    singleFile(folder + QStringLiteral("/tool"));
    // Eleven days is far enough for the box to give a full date; at 3 days it still writes "3 days
    // ago".
    const QDate far = clockDay(11).date();
    const QString month = QLocale().monthName(far.month(), QLocale::ShortFormat);
    // Both orders of day and month are accepted. For 4 March 2026 the pattern is "Mar 4, 2026|4
    // Mar 2026".
    const QString abbreviated = QStringLiteral("%1 %2, %3|%2 %1 %3").arg(month).arg(far.day()).arg(far.year());
    // The sources are made while this table is built, before the loop starts. The first line reads
    // version, build in brackets, dash, architectures; with neither version nor build it starts at
    // the dash, and "  ()  " is treated the same way.
    const struct {
        const char* what;
        QString path;
        int days;
        QString name, line1;
        QString day;   // a pattern: the medium date's order follows the locale
    } cases[] = {
        {"bundle, today", sampleApp(QStringLiteral("Sample")), 0, "Sample.app", "1.2.3 (123) - x86_64 arm64", "Today"},
        {"\"()\" counts as empty", sampleApp(QStringLiteral("Brackets"), "  ()  ", nullptr), 3, "Brackets.app",
         "- x86_64 arm64", "3 days ago"},
        {"no versions", sampleApp(QStringLiteral("Bare"), nullptr, nullptr), 11, "Bare.app", "- x86_64 arm64",
         abbreviated},
        {"single file", singleFile(m_sandbox.path(QStringLiteral("single/tool"))), 1, "tool", "- arm64", "Yesterday"},
        {"folder with an executable", folder, 0, "Tool Folder", "- arm64", "Today"},
    };
    for (const auto& c : cases) {
        // The date is set before the source is opened and shown, so it does not matter which of
        // the two steps reads it.
        touch(c.path, clockDay(c.days));
        box->displayAppInfo(open(c.path));
        EXPECT_TRUE(box->hasInfo()) << c.what;
        EXPECT_EQ(box->appname()->text(), c.name) << c.what;
        const QStringList shown = lines();
        // Fatal, because the second line is read by index below.
        ASSERT_EQ(shown.size(), 2) << c.what;
        EXPECT_EQ(shown[0], c.line1) << c.what;
        // The brackets keep the "|" of a two-way date inside the group; without them each half
        // would match on its own. The time is escaped because it is meant literally, and both
        // arguments go in with one call, so neither is searched for place marks again.
        const QRegularExpression second(QStringLiteral("^(%1) at %2$")
                                            .arg(c.day, QRegularExpression::escape(shortTime(clockDay(c.days)))));
        EXPECT_TRUE(second.match(shown[1]).hasMatch()) << c.what << ": " << shown[1].toStdString();
        EXPECT_NE(box->appIcon()->NSImage(), nullptr) << c.what;
    }
    // Covers the whole table: no case may make the box log a problem, even where versions are
    // missing.
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(AppInfoBoxTest, NoneShowsThePromptAndAnApplicationFreshContentAgain)
{
    EXPECT_FALSE(box->hasInfo()) << "made on the prompt";
    EXPECT_EQ(box->Label1()->text(), QStringLiteral("Drop app\rto wrap"));
    EXPECT_NE(box->ImageWell1()->NSImage(), nullptr);

    box->displayAppInfo(open(sampleApp(QStringLiteral("First"))));
    box->displayAppInfo(nullptr);
    EXPECT_FALSE(box->hasInfo());
    EXPECT_EQ(box->appname()->text(), QStringLiteral("First.app")) << "the hidden page keeps its content";

    // A short version without a build leaves out the brackets too, as the line checked below
    // shows.
    box->displayAppInfo(open(sampleApp(QStringLiteral("Second"), "2.0", nullptr)));
    EXPECT_TRUE(box->hasInfo());
    EXPECT_EQ(box->appname()->text(), QStringLiteral("Second.app"));
    EXPECT_EQ(lines().first(), QStringLiteral("2.0 - x86_64 arm64"));
}

TEST_F(AppInfoBoxTest, AnApplicationWithoutItsFileIsLoggedAndTheRestKept)
{
    box->displayAppInfo(open(sampleApp(QStringLiteral("Sample"))));
    // Kept as a pointer: the comparison further down asks for the very same image object, not for
    // one that looks alike.
    kx::ns::Object* icon = box->appIcon()->NSImage();
    const QString shown = box->appVersionNumber()->text();
    // Versions unlike the first bundle's, so a partly updated box would give itself away.
    auto gone = open(sampleApp(QStringLiteral("Gone"), "9.9", "9"));
    // The file is taken away after opening, since an application cannot be opened without one.
    gone->setFile(kx::FileItem());
    // Going to the prompt first gives hasInfo a meaning below: it can be true again only if the
    // failing call still turned the page, although it left icon, name and version as they were.
    box->displayAppInfo(nullptr);
    box->displayAppInfo(gone);
    EXPECT_TRUE(box->hasInfo());
    EXPECT_EQ(box->appIcon()->NSImage(), icon);
    EXPECT_EQ(box->appname()->text(), QStringLiteral("Sample.app"));
    EXPECT_EQ(box->appVersionNumber()->text(), shown);
    EXPECT_EQ(logged, QStringList{QStringLiteral("cGroupAppInfoShort.displayAppInfo NOE")});
}

TEST_F(AppInfoBoxTest, ClicksAreCountedOnTheTickClockAndADoubleClickOpensTheSheet)
{
    // The interval comes in seconds and is turned into ticks; half a second would be 30.
    const double interval = kx::ui::InputState::doubleClickInterval() * 60;
    // Second click after so many ticks (after the first one at the present
    // reference): whether it opens the dialog.
    const struct {
        // The limit itself still counts as a double click, and one tick more does not. Zero covers
        // two clicks at the same clock reading.
        double after;
        bool opens;
    } cases[] = {{0, true}, {interval, true}, {interval + 1, false}};
    for (const auto& c : cases) {
        // Moves well past the interval, so the first press of this case cannot pair up with the
        // last click of the one before.
        clock.advanceSeconds(10);
        recorder->clear();
        press();
        const double first = box->lastClickTime;
        EXPECT_EQ(first, kx::Clock::current().ticks()) << "a single click becomes the reference";
        ticks(c.after);
        // The answer has to be queued before the press that asks for it. When no dialog is
        // expected none is queued, so no answer is left over.
        if (c.opens)
            recorder->cancelPanel();
        press();
        const bool opened = !recorder->questions().isEmpty();
        EXPECT_EQ(opened, c.opens) << c.after;
        if (opened) {
            const auto& question = recorder->questions().first();
            EXPECT_EQ(question.kind, ScriptedInteraction::Question::Kind::OpenPanel);
            EXPECT_FALSE(question.waits) << "a sheet";
            EXPECT_EQ(question.parent, boxWindow->widget());
            EXPECT_EQ(question.openPanel.allowedFileTypes, QStringList{FileTypes1::appBundles()->Name});
            // Because the reference stays at the first click, a third click is measured from there
            // too; the end of this test relies on it.
            EXPECT_EQ(box->lastClickTime, first) << "a double click keeps the first click's time";
        } else {
            // A second click that comes too late starts a new count and becomes the reference
            // itself.
            EXPECT_EQ(box->lastClickTime, kx::Clock::current().ticks());
            recorder->clear();
        }
        run(20);
    }
    EXPECT_TRUE(boxWindow->received.isEmpty()) << "cancelling posts nothing";

    // A third click within the first click's interval opens it again; a
    // chosen file goes to the window with the box as sender.
    clock.advanceSeconds(10);
    // Three presses at one clock reading: the first sets the reference, the second opens the
    // dialog and is cancelled, the third opens it again with a file chosen.
    press();
    recorder->cancelPanel();
    press();
    const QString chosen = sampleApp(QStringLiteral("Chosen"));
    recorder->choose({chosen});
    press();
    // Both queued answers were used, so the dialog really opened twice.
    EXPECT_EQ(recorder->unanswered(), 0);
    // The message is delivered by the event loop, so the test lets it run before looking.
    run(20);
    ASSERT_EQ(boxWindow->received.size(), 1);
    EXPECT_EQ(boxWindow->received.first().files, QStringList{QStringLiteral("Chosen.app")});
    EXPECT_EQ(boxWindow->received.first().sender, box);
}

TEST_F(AppInfoBoxTest, ContextualClickWithoutASourceCountsAsAClick)
{
    // No source is set on the document, so there is no menu to show and the press falls through to
    // the click count.
    press(Qt::RightButton);
    recorder->cancelPanel();
    // The Control key of a Mac reaches Qt as the Meta modifier, so this left press is contextual
    // as well. It follows at the same clock reading and so makes a double click with the right
    // press.
    press(Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(recorder->unanswered(), 0) << "the second contextual click opened the dialog";
}

TEST_F(AppInfoBoxTest, TheContextMenuPerKindOfSource)
{
    const QString bundle = sampleApp(QStringLiteral("Sample"));
    const QString single = singleFile(m_sandbox.path(QStringLiteral("single/tool")));
    const QString folder = m_sandbox.path(QStringLiteral("Tool Folder"));
    singleFile(folder + QStringLiteral("/tool"));
    kx::FileItem opened;
    // Stands in for the program's own document opening and notes the file it is asked to open.
    app.OpenDocument.attach([&opened](kx::ui::Application&, const kx::FileItem& file) { opened = file; });

    const struct {
        const char* what;
        QString path;
        QStringList menu;
        // Text of the entry to choose, which must match the menu's wording exactly.
        const char* pick;   // nullptr: dismissed
        // Just null or not null matters: an empty text means that the source itself must be
        // revealed in the Finder.
        const char* reveals;
        // Added to the source's path to give the file that must be opened. For the bundle this
        // ends in "/Contents/Info.plist"; null means that nothing may be opened.
        const char* opens;
    } cases[] = {
        {"bundle, Info.plist", bundle, {"Show In Finder", "-", "View \"Info.plist\""}, "View \"Info.plist\"", nullptr,
         "/Contents/Info.plist"},
        {"bundle, reveal", bundle, {"Show In Finder", "-", "View \"Info.plist\""}, "Show In Finder", "", nullptr},
        {"bundle, dismissed", bundle, {"Show In Finder", "-", "View \"Info.plist\""}, nullptr, nullptr, nullptr},
        {"single file", single, {"Show In Finder", "-", "tool [off]"}, "Show In Finder", "", nullptr},
        {"folder", folder, {"Show In Finder", "-", "tool [off]"}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto source = open(c.path);
        // The menu reads the document's source. displayAppInfo is not called in this test, so the
        // menu does not depend on what the box shows.
        document->sourceApp = source;
        QStringList expected = c.menu;
        if (expected.last() == QLatin1String("tool [off]"))
            expected.last() = source->identifier() + QStringLiteral(" [off]");
        // The workspace's list keeps growing over the cases, so each one compares against the
        // count before it.
        const int revealedBefore = int(workspace->actions().size());
        opened = kx::FileItem();
        const double reference = box->lastClickTime;
        // The answer is set before the mouse-down, because the menu is shown and answered inside
        // that call.
        if (c.pick)
            recorder->pick(QString::fromLatin1(c.pick));
        else
            recorder->dismissMenu();
        bool highlightedWhileOpen = false;
        recorder->lastMenu.clear();
        // Reads the highlight in the middle of the call. Checked afterwards it would be off, as
        // the box clears it once the menu closes.
        recorder->whileOpen = [&] { highlightedWhileOpen = box->highlighted(); };
        // False means the box does not claim the rest of the click after a menu, even when an
        // entry was chosen.
        EXPECT_FALSE(contextualMouseDown()) << c.what;
        EXPECT_TRUE(highlightedWhileOpen) << c.what;
        EXPECT_EQ(recorder->lastMenu, expected) << c.what;
        EXPECT_FALSE(box->highlighted()) << c.what;
        // Unlike a contextual click without a source, one that shows the menu leaves the double
        // click count alone.
        EXPECT_EQ(box->lastClickTime, reference) << c.what << ": not a click";
        const auto actions = workspace->actions();
        if (c.reveals) {
            ASSERT_EQ(int(actions.size()), revealedBefore + 1) << c.what;
            EXPECT_EQ(actions.last().arguments, QStringList{source->file().nativePath()}) << c.what;
        } else {
            EXPECT_EQ(int(actions.size()), revealedBefore) << c.what;
        }
        // Checks both directions: the right file where one is expected, and no file at all in the
        // other cases.
        EXPECT_EQ(opened.isNull() ? QString() : opened.nativePath(),
                  c.opens ? c.path + QString::fromLatin1(c.opens) : QString())
            << c.what;
    }
}

TEST_F(AppInfoBoxTest, AContextualClickOnAnApplicationWithoutItsFileShowsTheErrorBox)
{
    auto source = open(sampleApp(QStringLiteral("Sample")));
    source->setFile(kx::FileItem());
    document->sourceApp = source;
    EXPECT_TRUE(contextualMouseDown()) << "the rest of the click is taken";
    ASSERT_EQ(recorder->dialogs().size(), 1);
    // This local name hides the fixture's box until the end of the test; here it is the recorded
    // message dialog.
    const kx::MessageDialog& box = recorder->dialogs().first();
    EXPECT_EQ(box.message, QStringLiteral("Unable to get infor for \"Sample\"."));
    // Compares the beginning, so text that follows it does not matter.
    EXPECT_TRUE(box.explanation.startsWith(
        QStringLiteral("The file for this application has become null and void, it's not where it was.")));
    EXPECT_TRUE(recorder->lastMenu.isEmpty()) << "no menu";
}

TEST_F(AppInfoBoxTest, PagePanelDragsLightTheRingForApplicationsAndPostEveryFileInOrder)
{
    const QString bundle = sampleApp(QStringLiteral("Sample"));
    const QString other = singleFile(m_sandbox.path(QStringLiteral("single/tool")));
    // Builds a drag with one file per item. A new drag already has its first item, so AddItem is
    // called from the second path on, and setFolderItem fills the item added last: three paths
    // need two calls.
    const auto dragOf = [](const QStringList& paths) {
        auto drag = std::make_shared<kx::ui::DragItem>();
        for (int i = 0; i < paths.size(); ++i) {
            if (i > 0)
                drag->AddItem(QRect(0, 0, 10, 10));
            drag->setFolderItem(kx::FileItem(paths[i]));
        }
        return drag;
    };

    // False lets the drag go on. The kind of file decides about the ring, not about acceptance.
    EXPECT_FALSE(box->PagePanel1_DragEnter(*dragOf({other}), 0)) << "never refused";
    EXPECT_FALSE(box->dropHighlightRing()) << "not an application";
    // Lit by hand, so that "does not touch the ring" can be told from "puts it out", which would
    // look the same on a dark ring.
    box->setDropHighlightRing(true);
    box->PagePanel1_DragEnter(*dragOf({other}), 0);
    EXPECT_TRUE(box->dropHighlightRing()) << "left as it was";
    // Leaving puts the ring out for any file, including one that did not light it.
    box->PagePanel1_DragExit(*dragOf({other}), 0);
    EXPECT_FALSE(box->dropHighlightRing());
    EXPECT_FALSE(box->PagePanel1_DragEnter(*dragOf({bundle}), 0));
    EXPECT_TRUE(box->dropHighlightRing());

    // Files of different kinds travel in one message. "Later.app" was not made on disk and is
    // still passed on, so the drop does not filter by kind or existence.
    box->PagePanel1_DropObject(*dragOf({bundle, other, m_sandbox.path(QStringLiteral("Later.app"))}), 0);
    // Dropped before the event loop runs, so two messages are waiting at once and must stay apart
    // and in order.
    box->PagePanel1_DropObject(*dragOf({other}), 0);
    EXPECT_TRUE(box->dropHighlightRing()) << "the window's handling puts it out, not the drop";
    EXPECT_TRUE(boxWindow->received.isEmpty()) << "delivered later";
    run(20);
    ASSERT_EQ(boxWindow->received.size(), 2);
    EXPECT_EQ(boxWindow->received[0].name, QString::fromLatin1(cGroupAppInfoShort::kHandleDroppedFiles));
    EXPECT_EQ(boxWindow->received[0].files, (QStringList{"Sample.app", "tool", "Later.app"}));
    // For a drop the sender is the panel inside the box, while a file chosen in the dialog comes
    // with the box itself as sender.
    EXPECT_EQ(boxWindow->received[0].sender, box->PagePanel1());
    EXPECT_EQ(boxWindow->received[1].files, QStringList{"tool"});
}

TEST_F(AppInfoBoxTest, Screenshots)
{
    const QString bundle = sampleApp(QStringLiteral("Sample"));
    // Dated on the clock's present day, so the pictures show "Today" whenever the test is run.
    touch(bundle, clockDay(0));
    for (const char* appearance : {"NSAppearanceNameAqua", "NSAppearanceNameDarkAqua"}) {
        boxWindow->setAppearanceName(QString::fromLatin1(appearance));
        // Keeps the names apart: two pages in two appearances give four pictures.
        const QString suffix = QString::fromLatin1(appearance).contains(QLatin1String("Dark")) ? "dark" : "light";
        box->displayAppInfo(nullptr);
        // Lets the change of page and appearance be drawn before the picture is taken.
        run(20);
        EXPECT_TRUE(hasContent(screenshot(box->widget(), QStringLiteral("appbox-prompt-") + suffix)));
        box->displayAppInfo(open(bundle));
        run(20);
        EXPECT_TRUE(hasContent(screenshot(box->widget(), QStringLiteral("appbox-application-") + suffix)));
    }
}

} // namespace
