// Windows bound to native documents: title, identifier and represented file
// from the binding; finding a file's window; titles with subtitles before and
// after subtitles exist; the resize that keeps the top edge; showing a window
// once it is set up; light and dark; tabbing.
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"

#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSDocument.h"
#include "shared/kit/KitStartup.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QToolBar>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kx::ui::Window;

// Drives the document and window helpers on shown windows and reads the outcome from the window,
// its native document or its Qt widget. Files come from the sandbox's scratch folder, and windows
// from openWindow, which keeps them in a list so that TearDown can close whatever a test left open
// before the base fixture goes. Tests that depend on time make a ManualClock first and step it
// themselves. Tests that depend on the system version set it in the sandbox before calling the
// helper, since the helpers choose by it at the call.
class DocumentWindowsTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
    }

    // The file is empty; only its path matters to the tests. ASSERT_TRUE can't be used in a
    // function that returns a value, so a failed open is recorded and the path is returned all the
    // same.
    QString makeFile(const QString& name)
    {
        const QString path = QDir(m_sandbox.scratch()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // The window is already shown when it is returned, and the list shares its ownership, so it
    // outlives the test's own pointer. A test that needs a window to be destroyed earlier has to
    // make it directly.
    std::shared_ptr<Window> openWindow(const QString& title = QStringLiteral("Window"), Window::Type type = Window::Type::Document)
    {
        auto window = std::make_shared<Window>(type);
        window->setTitle(title);
        window->setBounds(100, 100, 300, 200);
        window->Show();
        m_windows.push_back(window);
        return window;
    }

    void TearDown() override
    {
        for (auto& window : m_windows)
            if (window->isOpen())
                window->Close();
        m_windows.clear();
        GuiTest::TearDown();
    }

    std::vector<std::shared_ptr<Window>> m_windows;
};

// A document without a file URL gives an empty string, because dynamic_cast turns both a missing
// and an unrelated object into null.
QString fileOf(kx::ns::Handle document)
{
    auto* url = dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(kx::ns::sendMessage(document, "fileURL")));
    return url ? url->path() : QString();
}

TEST_F(DocumentWindowsTest, BindingSetsTitleIdentifierAndRepresentedFile)
{
    const QString path = makeFile(QStringLiteral("Report.kxdoc"));
    const kx::FileItem item(path);
    const kx::ns::Handle document = Tarnkit::NSDocumentCreateFromFolderItem(&item);
    ASSERT_NE(document, 0u);
    EXPECT_EQ(fileOf(document), path);
    EXPECT_EQ(Tarnkit::NSDocumentCreateFromFolderItem(nullptr), 0u);

    auto window = openWindow();
    EXPECT_EQ(Tarnkit::NSDocument(*window), 0u);
    Tarnkit::NSDocument(*window, document);

    EXPECT_EQ(Tarnkit::NSDocument(*window), document);
    EXPECT_EQ(window->title(), item.displayName());
    EXPECT_EQ(window->representedFile(), path);
    EXPECT_TRUE(window->restorable());
    const QString identifier = window->identifier();
    // The identifier is different for each binding, so only its shape can be checked: a UUID of
    // 8-4-4-4-12 hexadecimal digits in upper case.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(identifier).hasMatch())
        << identifier.toStdString();
    ASSERT_TRUE(Tarnkit::representedFolderitem(*window).has_value());
    EXPECT_EQ(Tarnkit::representedFolderitem(*window)->nativePath(), path);

    // The same document again: the title again, the identifier kept.
    window->setTitle(QStringLiteral("changed"));
    Tarnkit::NSDocument(*window, document);
    EXPECT_EQ(window->identifier(), identifier);
    EXPECT_EQ(window->title(), item.displayName());

    // No document for a bound window: a new identifier and an empty title,
    // still bound to the document it had.
    Tarnkit::NSDocument(*window, 0);
    EXPECT_NE(window->identifier(), identifier);
    EXPECT_EQ(window->title(), QString());
    EXPECT_EQ(Tarnkit::NSDocument(*window), document);
}

TEST_F(DocumentWindowsTest, DocumentForMissingFileAndUnboundCases)
{
    const QString missing = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Not yet.kxdoc"));
    const kx::FileItem item(missing);
    // The file is never created. The document still takes its URL and its display name from the
    // item, so neither depends on the file being there.
    const kx::ns::Handle document = Tarnkit::NSDocument_createFromFolderItem(&item);
    EXPECT_EQ(fileOf(document), missing);
    EXPECT_EQ(kx::ns::sendMessage(document, "displayName").toString(), item.displayName());

    // No document for an unbound window: a title made empty, nothing else.
    auto window = openWindow(QStringLiteral("Before"));
    const QString identifier = window->identifier();
    Tarnkit::NSDocument(*window, 0);
    EXPECT_EQ(window->title(), QString());
    EXPECT_EQ(window->identifier(), identifier);
    EXPECT_FALSE(window->restorable());
    EXPECT_FALSE(Tarnkit::representedFolderitem(*window).has_value());

    // A plain document answers "Untitled".
    const auto plain = kx::ui::appkit::NSDocument::make();
    EXPECT_EQ(plain->displayName(), QStringLiteral("Untitled"));
}

TEST_F(DocumentWindowsTest, FindWindowForFileTakesTheFrontmostAndIgnoresLetterCase)
{
    const QString path = makeFile(QStringLiteral("Shared.kxdoc"));
    const kx::FileItem item(path);
    auto back = openWindow(QStringLiteral("back"));
    auto front = openWindow(QStringLiteral("front"));
    // Each window gets a document object of its own for the same path, so the search can't succeed
    // for both by comparing handles; it has to compare the files.
    Tarnkit::NSDocument(*back, Tarnkit::NSDocumentCreateFromFolderItem(&item));
    Tarnkit::NSDocument(*front, Tarnkit::NSDocumentCreateFromFolderItem(&item));
    ASSERT_EQ(Window::frontmost(), front.get());

    EXPECT_EQ(Tarnkit::findWindowForFile(item), front.get());
    // The whole path is put in upper case, folders included, not just the file's name.
    EXPECT_EQ(Tarnkit::findWindowForFile(kx::FileItem(path.toUpper())), front.get());
    // A path that merely begins with the document's path is no match.
    EXPECT_EQ(Tarnkit::findWindowForFile(kx::FileItem(path + QStringLiteral(".other"))), nullptr);

    // A window with a document matches by its document only; one without by
    // the file it represents.
    const QString other = makeFile(QStringLiteral("Other.kxdoc"));
    front->setRepresentedFile(other);
    EXPECT_EQ(Tarnkit::findWindowForFile(kx::FileItem(other)), nullptr);
    auto plain = openWindow(QStringLiteral("plain"));
    plain->setRepresentedFile(other);
    EXPECT_EQ(Tarnkit::findWindowForFile(kx::FileItem(other)), plain.get());
}

TEST_F(DocumentWindowsTest, FirstDocumentWindowPassesOverOtherFrameTypes)
{
    // This holds only while no document window is open, so it has to come before the first
    // openWindow and relies on earlier tests having closed theirs.
    EXPECT_EQ(Tarnkit::firstDocumentWindow(), nullptr);
    auto document = openWindow(QStringLiteral("document"));
    // With the palette opened second, a helper that simply took the latest window would return it
    // instead of the document window.
    auto floating = openWindow(QStringLiteral("palette"), Window::Type::Floating);
    EXPECT_EQ(Tarnkit::firstDocumentWindow(), document.get());
}

TEST_F(DocumentWindowsTest, SubtitlesByEmulatedSystem)
{
    struct Row {
        const char* version;
        const char* subtitle;
        const char* title;         // Title afterwards
        const char* titleBar;      // what the title bar shows
    };
    // Before 11.0 the subtitle is joined to the title with " - "; from 11.0 on the title stays
    // alone and only the title bar shows both. A subtitle of nothing but blanks counts as none,
    // but one with text isn't trimmed: " padded " gives "Report -  padded ", with two spaces after
    // the dash.
    const Row rows[] = {
        {"10.15", "Signed", "Report - Signed", "Report - Signed"},
        {"10.15", "   ", "Report", "Report"},
        {"10.15", " padded ", "Report -  padded ", "Report -  padded "},
        {"11.0", "Signed", "Report", "Report \u2014 Signed"},
        {"11.0", "", "Report", "Report"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.version) + " '" + row.subtitle + "'");
        m_sandbox.setMacOSVersion(QString::fromLatin1(row.version));
        // A new window for each row keeps a subtitle set by an earlier row from showing in this
        // one's title bar.
        auto window = openWindow(QStringLiteral("Before"));
        Tarnkit::title(*window, QStringLiteral("Report"), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(window->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(window->widget()->windowTitle(), QString::fromUtf8(row.titleBar));
    }
}

TEST_F(DocumentWindowsTest, SmoothResizeKeepsTheTopEdgeAndEndsOnTheClock)
{
    kx::ManualClock clock;
    auto window = openWindow();
    window->setBounds(100, 120, 400, 300);
    const QRectF before = window->frameRect();

    // The end is told once, with the window at its final size.
    QList<int> endedAt;
    // A width of 0 keeps the present width, which is why 400 is expected at the end. The callback
    // notes the height it finds, so the list shows both how often it ran and whether the final
    // size was already in place.
    Tarnkit::smoothResize(*window, 0, 500, true, [&] { endedAt << window->height(); });
    EXPECT_EQ(window->height(), 300);   // not there at once
    clock.advanceMilliseconds(Tarnkit::kSmoothResizeMilliseconds / 2);
    EXPECT_GT(window->height(), 300);
    EXPECT_LT(window->height(), 500);
    // The top edge has to hold in the middle of the movement too; checking it only at the end
    // would miss a window that drifts and comes back.
    EXPECT_EQ(window->frameRect().top(), before.top());
    EXPECT_TRUE(endedAt.isEmpty());
    // Together with the first half this is one and a half times the duration, so the resize is
    // over and a second call of the callback would have had time to happen.
    clock.advanceMilliseconds(Tarnkit::kSmoothResizeMilliseconds);
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 500);
    EXPECT_EQ(window->top(), 120);
    EXPECT_EQ(window->frameRect().top(), before.top());
    EXPECT_EQ(endedAt, QList<int>{500});

    // Both sizes, shrinking; a second resize replaces a running one, whose end is never told.
    endedAt.clear();
    Tarnkit::smoothResize(*window, 640, 480, false, [&] { endedAt << -1; });
    // This step must stay shorter than kSmoothResizeMilliseconds, otherwise the first resize would
    // finish and its callback would add -1 to the list.
    clock.advanceMilliseconds(50);
    Tarnkit::smoothResize(*window, 320, 240, false, [&] { endedAt << window->height(); });
    // Twice the duration runs past the end of both resizes, so the replaced one would have shown
    // itself by now, either by its -1 or by its 640x480.
    clock.advanceMilliseconds(Tarnkit::kSmoothResizeMilliseconds * 2);
    EXPECT_EQ(window->width(), 320);
    EXPECT_EQ(window->height(), 240);
    EXPECT_EQ(window->top(), 120);
    EXPECT_EQ(endedAt, QList<int>{240});
    screenshot(window->widget(), QStringLiteral("kit-smooth-resize"));
}

TEST_F(DocumentWindowsTest, ShowWhenReadyShowsAfterOneMillisecondUnlessClosed)
{
    kx::ManualClock clock;
    auto window = openWindow();
    Tarnkit::showWhenReady(*window);
    // openWindow has already shown the window, so this proves that showWhenReady hides it at once
    // and leaves the showing to the timer.
    EXPECT_FALSE(window->visible());
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(window->visible());

    auto closed = openWindow();
    Tarnkit::showWhenReady(*closed);
    closed->Close();
    clock.advanceMilliseconds(1);
    EXPECT_FALSE(closed->visible());

    // Gone altogether in the meantime: nothing is called on it.
    {
        // Made directly and not by openWindow, whose list would keep it alive. The last owner goes
        // at the end of the block, while the timer is still pending, and the clock then moves on
        // with no window left.
        auto gone = std::make_shared<Window>();
        gone->Show();
        Tarnkit::showWhenReady(*gone);
        gone->Close();
    }
    clock.advanceMilliseconds(1);

    // With a child window attached it is never hidden.
    auto parent = openWindow(QStringLiteral("parent"));
    auto child = openWindow(QStringLiteral("child"));
    parent->addChildWindow(child.get());
    Tarnkit::showWhenReady(*parent);
    EXPECT_TRUE(parent->visible());
    parent->Hide();
    Tarnkit::showWhenReady(*parent);
    // The clock hasn't been advanced since Hide, so with a child attached the window is shown
    // within the call itself and not by the timer.
    EXPECT_TRUE(parent->visible());
    parent->removeChildWindow(child.get());
}

TEST_F(DocumentWindowsTest, ToggleThemeSwitchesTheWindowsOwnAppearance)
{
    auto window = openWindow();
    // The toggle goes by the present appearance, so the expected names below hold only if the
    // window starts out light.
    ASSERT_FALSE(Tarnkit::isDark(*window));
    m_sandbox.setMacOSVersion(QStringLiteral("11.0"));
    Tarnkit::toggleTheme(*window);
    EXPECT_EQ(window->appearanceName(), QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_TRUE(Tarnkit::isDark(*window));
    screenshot(window->widget(), QStringLiteral("kit-toggle-theme-dark"));
    Tarnkit::toggleTheme(*window);
    EXPECT_EQ(window->appearanceName(), QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_FALSE(Tarnkit::isDark(*window));

    // The window is light again after two toggles, so this third one turns it dark, now under the
    // name used for the older system.
    m_sandbox.setMacOSVersion(QStringLiteral("10.13"));
    Tarnkit::toggleTheme(*window);
    EXPECT_EQ(window->appearanceName(), QStringLiteral("NSAppearanceNameVibrantDark"));
}

TEST_F(DocumentWindowsTest, TabbingIsAskedOnceAndChromeIsTitleBarAndToolbar)
{
    // 0 means not asked yet, 1 no and 2 yes. The first call finds 0, asks and stores its answer;
    // after that the stored value decides, as the 2 set by hand shows.
    Tarnkit::mAppSupportsTabbing = 0;
    EXPECT_FALSE(Tarnkit::supportsTabbing());
    EXPECT_EQ(Tarnkit::mAppSupportsTabbing, 1);
    Tarnkit::mAppSupportsTabbing = 2;   // the stored answer is used from now on
    EXPECT_TRUE(Tarnkit::supportsTabbing());
    // The variable is shared by the whole process, so the made-up yes is cleared and the next
    // caller asks again.
    Tarnkit::mAppSupportsTabbing = 0;

    auto window = openWindow();
    QWidget* widget = window->widget();
    // The title bar is what the window system frames above the window (a
    // margin at most offscreen); the menu bar the window carries is not chrome.
    const double bare = Tarnkit::NSWIndow_chromeHeight(window->handle());
    EXPECT_EQ(bare, widget->geometry().top() - widget->frameGeometry().top());
    EXPECT_LT(bare, 8.0);
    auto* main = qobject_cast<QMainWindow*>(widget);
    ASSERT_NE(main, nullptr);
    auto* bar = new QToolBar(main);
    // The fixed height makes the sum below exact: whatever the frame adds is already in bare, and
    // the toolbar must add its 38 and nothing else.
    bar->setFixedHeight(38);
    main->addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    EXPECT_EQ(Tarnkit::NSWIndow_chromeHeight(window->handle()), bare + 38);
    EXPECT_EQ(Tarnkit::NSWIndow_chromeHeight(0), 0.0);
}

} // namespace
