// The layer's parts as one program has them: what the application object
// connects when it is made (menus, drags, the event boundary, the window
// list, the theme) and native messages through the real method table.
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Look.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QProxyStyle>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using kx::ui::Application;
using kx::ui::MenuBar;
using kx::ui::MenuItem;
using kx::ui::Window;

// What a menu shows now, separators as "-".
QStringList shownTexts(QMenu* menu)
{
    // Hidden actions are skipped, which is how the tests see which of an alternate pair is
    // showing. QMenu takes text after a tab as the shortcut column, so a text such as
    // "Close\tCtrl+W" is cut to "Close"; a mnemonic's "&" would stay.
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return texts;
}

// The name is the key under which handlers are looked up in a menuHandlers() table, while the text
// is only what the menu shows, so the two must not be mixed up. Left out, the keys set an empty
// shortcut.
MenuItem* addItem(MenuItem* menu, const char* name, const char* text, const char* keys = "")
{
    MenuItem* item = menu->append(QString::fromLatin1(text));
    item->setName(QString::fromLatin1(name));
    item->setKeyboardShortcut(QString::fromLatin1(keys));
    return item;
}

// A method of a framework class set through the run-time's table for the
// length of a test; the class's own method (or none: a method that does
// nothing) is put back at the end.
class MethodPatch {
public:
    // Swaps the implementation in the class itself, so it acts on all receivers of that class, and
    // keeps what replaceMethod hands back for the destructor. Patches of one selector must end in
    // the reverse order of their making, which block scope gives.
    MethodPatch(const QString& className, const QByteArray& selector, kx::ns::Implementation implementation)
        : m_class(kx::ns::Class::named(className)), m_selector(selector)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // can't be used in a constructor. The test goes on after an unknown class name, hence the
        // null checks here and in the destructor.
        EXPECT_NE(m_class, nullptr) << className.toStdString();
        if (m_class)
            m_previous = m_class->replaceMethod(selector, std::move(implementation));
    }
    ~MethodPatch()
    {
        if (m_class)
            m_class->replaceMethod(m_selector, m_previous ? m_previous : kx::ns::Implementation([](auto, auto&, auto&) { return QVariant(); }));
    }
    // A copy would put the method back a second time, perhaps over a patch made in between.
    MethodPatch(const MethodPatch&) = delete;
    MethodPatch& operator=(const MethodPatch&) = delete;

private:
    const kx::ns::Class* m_class;
    QByteArray m_selector;
    // Empty when the class had no method for the selector; the destructor tells the two cases
    // apart by this.
    kx::ns::Implementation m_previous;
};

// The application object is a member, so it is made after the GuiTest base and before the test
// body, and it goes after TearDown has run but before the base does. Tests can therefore count on
// m_app as long as their own windows live.
class WiringTest : public kxtest::GuiTest {
protected:
    void TearDown() override
    {
        // The scripted modifiers are static state, not the fixture's, so a key left held would
        // change the menus of later tests.
        kx::ui::InputState::resetScript();
        GuiTest::TearDown();
    }

    Application m_app;
};

// The two items form an alternate pair: the second has the first one's key plus Option. In Qt's
// terms Option is AltModifier and Command is ControlModifier, so holding Ctrl alone must leave
// "Close" showing.
TEST_F(WiringTest, OptionHeldThroughTheInputStateSwapsAMenuAlternate)
{
    auto bar = MenuBar::create();
    MenuItem* file = bar->append(QStringLiteral("&File"));
    addItem(file, "FileClose", "Close", "command-W");
    addItem(file, "FileCloseAll", "Close All", "option-command-W")->setAlternate(true);
    m_app.menuHandlers().add(QStringLiteral("FileClose"), [](MenuItem&) { return true; });
    m_app.menuHandlers().add(QStringLiteral("FileCloseAll"), [](MenuItem&) { return true; });
    m_app.setMenuBar(bar);
    auto window = std::make_shared<Window>();
    window->Show();
    QMenu* menu = file->menu();

    const struct {
        const char* name;
        Qt::KeyboardModifiers held;
        QStringList shown;
    } cases[] = {
        {"nothing held", Qt::NoModifier, {"Close"}},
        {"Option held", Qt::AltModifier, {"Close All"}},
        {"Option with Shift", Qt::AltModifier | Qt::ShiftModifier, {"Close All"}},
        {"Command alone", Qt::ControlModifier, {"Close"}},
    };
    for (const auto& c : cases) {
        // Set before the menu opens, as the opening is the moment at which the choice between the
        // pair is checked. popup() returns at once, unlike exec(), so the actions can be read on
        // the next line.
        kx::ui::InputState::scriptModifiers(c.held);
        menu->popup(window->widget()->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(shownTexts(menu), c.shown) << c.name;
        // Closed again so that the next case is a new opening with its own modifiers.
        menu->hide();
    }
}

// No real drag runs: the scripted service records the question and gives the drop action set
// beforehand. Each row follows one offer through, for example ActionDefault allows copy, move and
// link, the service answers MoveAction, and Drag() returns ActionMove.
TEST_F(WiringTest, ADragStartedByCodeIsAnsweredByTheInteractionService)
{
    QWidget source;
    const struct {
        const char* name;
        kx::ui::DragItem::Action offered;
        Qt::DropAction dropped;
        kx::ui::DragItem::Action answer;
        Qt::DropActions allowed;
    } cases[] = {
        {"the target chooses", kx::ui::DragItem::ActionDefault, Qt::MoveAction, kx::ui::DragItem::ActionMove,
         Qt::CopyAction | Qt::MoveAction | Qt::LinkAction},
        {"copy offered", kx::ui::DragItem::ActionCopy, Qt::CopyAction, kx::ui::DragItem::ActionCopy, Qt::CopyAction},
        {"nothing took it", kx::ui::DragItem::ActionLink, Qt::IgnoreAction, kx::ui::DragItem::ActionDefault, Qt::LinkAction},
    };
    for (const auto& c : cases) {
        // The service is shared by the rows, and each row expects just its own question in the
        // list.
        interaction().clear();
        kx::ui::DragItem drag(&source, QRect(0, 0, 16, 16));
        drag.setText(QStringLiteral("Report.kx4"));
        drag.setAction(c.offered);
        // The answer has to be in place before Drag(), which asks for it and returns the result in
        // the same call.
        interaction().drop(c.dropped);
        EXPECT_EQ(drag.Drag(), c.answer) << c.name;
        // Ends the test when nothing was asked, since first() on an empty list is not allowed.
        ASSERT_EQ(interaction().questions().size(), 1) << c.name;
        const auto& question = interaction().questions().first();
        EXPECT_EQ(question.kind, kxtest::ScriptedInteraction::Question::Kind::Drag);
        EXPECT_EQ(question.parent, &source);
        EXPECT_EQ(question.dragActions, c.allowed) << c.name;
        EXPECT_TRUE(question.dragFormats.contains(QStringLiteral("text/plain"))) << c.name;
    }
}

// Covers two ways to a handler, the item's own Action event and the application's table by name,
// and two kinds of exception. A std::runtime_error arrives as a kx::RuntimeException whose message
// is its what() text.
TEST_F(WiringTest, AMenuHandlersExceptionReachesUnhandledException)
{
    QStringList reported;
    m_app.UnhandledException.attach([&](Application&, const kx::RuntimeException& error) {
        reported << error.message();
        return true;
    });
    auto bar = MenuBar::create();
    MenuItem* file = bar->append(QStringLiteral("&File"));
    MenuItem* save = addItem(file, "FileSave", "Save", "command-S");
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // and the handler has to return bool.
    save->Action.attach([](MenuItem&) -> bool { throw kx::RuntimeException(QStringLiteral("disk full")); });
    MenuItem* open = addItem(file, "FileOpen", "Open", "command-O");
    // Nothing is attached to this item's Action, so the table entry is the only handler that can
    // throw for it.
    m_app.menuHandlers().add(QStringLiteral("FileOpen"), [](MenuItem&) -> bool { throw std::runtime_error("no such file"); });
    m_app.setMenuBar(bar);
    auto window = std::make_shared<Window>();
    window->Show();

    // Chosen from the menu, and by its key equivalent in the window.
    save->action()->trigger();
    EXPECT_EQ(reported, QStringList{"disk full"});
    // The key goes to the content widget, not to the menu: the shortcut has to be found through
    // the bar the application gave the window. Command in "command-O" is Qt's ControlModifier.
    QTest::keyClick(window->contentWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(reported, (QStringList{"disk full", "no such file"}));
    EXPECT_TRUE(open->Enabled()) << "an application handler enables the automatic item";

    // Program code that chooses an item gets the exception itself; a menu it
    // pops up runs a loop of its own, whose exceptions go to the event.
    EXPECT_THROW(Application::fromCode([&] { save->action()->trigger(); }), kx::RuntimeException);
    EXPECT_EQ(reported.size(), 2);
    // The scripted answer must be queued first, because popUp returns only once an item has been
    // chosen.
    interaction().pick(QStringLiteral("Save"));
    MenuItem* picked = nullptr;
    EXPECT_NO_THROW(Application::fromCode([&] { picked = kx::ui::ContextualMenu::popUp(*file, window->contentWidget(), QPoint(5, 5)); }));
    // The chosen item is returned even though its handler threw; the exception shows only as the
    // third report.
    EXPECT_EQ(picked, save);
    EXPECT_EQ(reported, (QStringList{"disk full", "no such file", "disk full"}));
}

// The steps build on each other: the bar reaches an open window, then a new one, then gives way to
// a window's own bar, and last the Windows menu is read with just the first two windows still
// open.
TEST_F(WiringTest, DocumentWindowsShowTheApplicationsBarAndItsWindowsMenuListsThem)
{
    auto bar = MenuBar::create();
    MenuItem* windows = bar->append(QStringLiteral("Window"));
    addItem(windows, "WindowMinimize", "Minimize", "command-M");
    bar->setWindowsMenu(windows);

    auto first = std::make_shared<Window>();
    first->setTitle(QStringLiteral("Report.kx4"));
    first->setBounds(100, 100, 300, 200);
    first->Show();
    m_app.setMenuBar(bar);
    EXPECT_EQ(first->menuBar(), bar.get()) << "a document window open before the bar is set shows it";
    EXPECT_EQ(first->contentWidget()->size(), QSize(300, 200)) << "the content keeps its size under the bar";
    const QImage shot = screenshot(first->widget(), QStringLiteral("document-window-with-menu-bar"));
    // The shot is in device pixels and the widget's size in logical ones: at a ratio of 2, a
    // widget 300 wide gives an image 600 wide.
    EXPECT_EQ(shot.size(), first->widget()->size() * shot.devicePixelRatio());
    EXPECT_GT(shot.height(), 200) << "the bar sits above the content";
    EXPECT_TRUE(hasContent(shot));

    auto second = std::make_shared<Window>();
    second->setTitle(QStringLiteral("Notarization History"));
    second->Show();
    EXPECT_EQ(second->menuBar(), bar.get());
    // 600 by 400 is the size of a Window whose bounds were never set. The bar is added outside it,
    // so height() below still gives 400.
    EXPECT_EQ(second->contentWidget()->size(), QSize(600, 400)) << "a window opened with the bar keeps its designed size";
    EXPECT_EQ(second->height(), 400);
    auto palette = std::make_shared<Window>(Window::Type::Floating);
    palette->setTitle(QStringLiteral("Inspector"));
    EXPECT_EQ(palette->menuBar(), nullptr) << "only document windows show the bar";
    auto own = MenuBar::create();
    auto editor = std::make_shared<Window>();
    editor->setMenuBar(own);
    editor->setTitle(QStringLiteral("Editor"));
    editor->Show();
    EXPECT_EQ(editor->menuBar(), own.get()) << "a bar of the window's own wins";
    // Null takes away only the window's own bar. A document window then falls back to the
    // application's, while the floating palette further down ends with none.
    editor->setMenuBar(nullptr);
    EXPECT_EQ(editor->menuBar(), bar.get()) << "without one of its own, the application's";
    // Closed here so that "Editor" is not among the titles expected in the list below.
    editor->Close();
    palette->setMenuBar(own);
    palette->Show();
    EXPECT_EQ(palette->menuBar(), own.get());
    palette->setMenuBar(nullptr);
    EXPECT_EQ(palette->menuBar(), nullptr);
    EXPECT_EQ(palette->contentWidget()->size(), QSize(600, 400)) << "the content keeps its size as the bar goes";
    palette->Close();

    QMenu* menu = windows->menu();
    // The window list is brought up to date on this signal, so emitting it refreshes the menu
    // without opening it. It has to be emitted again after a window closes.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(shownTexts(menu), (QStringList{"Minimize", "-", "Notarization History", "Report.kx4"}));
    // Positions count the separator: 0 is Minimize, 1 the separator, 2 "Notarization History" and
    // 3 "Report.kx4". The second window was shown after the first and is in front until the next
    // line picks the first.
    EXPECT_TRUE(menu->actions().at(2)->isChecked()) << "the frontmost window is checked";
    menu->actions().at(3)->trigger();
    EXPECT_EQ(Window::frontmost(), first.get());

    second->Close();
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(shownTexts(menu), (QStringList{"Minimize", "-", "Report.kx4"})) << "a closed window leaves the list";

    // Taking the bar from the application also takes it from windows already open, and the content
    // is still 300 by 200 afterwards.
    m_app.setMenuBar(nullptr);
    EXPECT_EQ(first->menuBar(), nullptr);
    EXPECT_EQ(first->contentWidget()->size(), QSize(300, 200));
}

// Adds nothing to Canvas; the tests put it in windows and watch the messages its native class,
// RDOCanvasView, receives.
class Sketch : public kx::ui::Canvas {};

TEST_F(WiringTest, AThemeChangeReachesEachOpenWindowsCanvasOnce)
{
    // Declared before the patch, so the method is put back before the list it writes to goes. The
    // patch covers both canvases, and the receiver's handle tells which one was told.
    QList<kx::ns::Handle> told;
    MethodPatch patch(QStringLiteral("RDOCanvasView"), "viewDidChangeEffectiveAppearance",
                      [&](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) {
                          told << receiver;
                          return QVariant();
                      });
    int raised = 0;
    m_app.AppearanceChanged.attach([&](Application&) { ++raised; });
    auto following = std::make_shared<Window>();
    auto* canvas = following->addControl(std::make_unique<Sketch>());
    canvas->setFrame(10, 10, 100, 60);
    following->Show();
    auto dark = std::make_shared<Window>();
    auto* darkCanvas = dark->addControl(std::make_unique<Sketch>());
    darkCanvas->setFrame(10, 10, 100, 60);
    // The system is light at this point, so a dark name is a real change and the canvas hears of
    // it.
    dark->setAppearanceName(QString::fromLatin1(kx::ui::Theme::kDarkAqua));
    dark->Show();
    EXPECT_EQ(told, QList<kx::ns::Handle>{darkCanvas->handle()}) << "a window given an appearance tells its canvases";
    told.clear();

    // The system's appearance is read from this preference, and refresh() makes the theme look at
    // it again. Its true result is asserted because the counts below mean nothing unless the theme
    // changed.
    auto defaults = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    ASSERT_TRUE(defaults->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
    ASSERT_TRUE(kx::ui::Theme::instance().refresh());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(told, QList<kx::ns::Handle>{canvas->handle()}) << "once, and not to a window of its own appearance";
    EXPECT_TRUE(kx::ui::Theme::instance().isDark());

    // The window's appearance is the theme's for its widget: one store.
    EXPECT_EQ(kx::ui::Theme::appearance(dark->widget()), QString::fromLatin1(kx::ui::Theme::kDarkAqua));
    EXPECT_EQ(kx::ui::Theme::instance().effectiveAppearance(darkCanvas->widget()), QString::fromLatin1(kx::ui::Theme::kDarkAqua));
    dark->setAppearanceName(QStringLiteral("NSAppearanceNameNoSuch"));
    EXPECT_EQ(dark->appearanceName(), QString::fromLatin1(kx::ui::Theme::kDarkAqua)) << "a name that is no appearance is ignored";
    told.clear();
    // An empty name means following the system. The window goes from its own dark to the system's
    // dark, so no canvas is told; the light name set next differs from it and is reported.
    dark->setAppearanceName({});
    EXPECT_TRUE(dark->appearanceName().isEmpty());
    EXPECT_EQ(kx::ui::Theme::appearance(dark->widget()), QString());
    EXPECT_TRUE(told.isEmpty()) << "following the system, dark now too, changes nothing it draws in";
    dark->setAppearanceName(QString::fromLatin1(kx::ui::Theme::kAqua));
    EXPECT_EQ(told, QList<kx::ns::Handle>{darkCanvas->handle()});

    // The theme is one instance for the whole program, so it is brought back to light for the
    // tests that follow. This happens while the counter that the attached handler refers to still
    // exists.
    defaults->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
    kx::ui::Theme::instance().refresh();
}

TEST_F(WiringTest, MethodsSetInTheRealTableAreAskedAtTheirQtMoments)
{
    QList<QByteArray> asked;
    // Makes an implementation that notes its selector and gives a fixed answer. The answer is
    // captured by value because the parameter is gone once the recorder returns, while the list is
    // captured by reference so that all the blocks share it.
    auto recorder = [&](QVariant answer) {
        return [&asked, answer](kx::ns::Handle, const QByteArray& selector, const QVariantList&) {
            asked << selector;
            return answer;
        };
    };

    {
        // Added to the controller class: asked as the window shows.
        MethodPatch patch(QStringLiteral("RDOWindowController"), "windowDidChangeOcclusionState:", recorder(QVariant()));
        // Made after the patch, so that the showing of this window is what asks the new method;
        // exactly one call is expected.
        auto window = std::make_shared<Window>();
        window->Show();
        EXPECT_EQ(asked, QList<QByteArray>{"windowDidChangeOcclusionState:"});
        EXPECT_TRUE(kx::ns::respondsToSelector(window->controllerHandle(), "windowDidChangeOcclusionState:"));
    }
    asked.clear();
    {
        // Replacing the scroller's groove drawing: asked on every paint, and
        // an answer of true takes the groove over.
        kx::ui::NativeScroller scroller(Qt::Vertical);
        scroller.resize(15, 200);
        scroller.setRange(0, 100);
        // Taken before the patch as the picture to compare with. The second grab paints once,
        // which gives one entry in the list, and the groove missing from it makes the images
        // differ.
        const QImage drawn = scroller.grab().toImage();
        MethodPatch patch(QStringLiteral("RDOScroller"), "drawKnobSlotInRect:highlight:", recorder(true));
        const QImage replaced = scroller.grab().toImage();
        EXPECT_EQ(asked, QList<QByteArray>{"drawKnobSlotInRect:highlight:"});
        EXPECT_NE(drawn, replaced);
    }
    asked.clear();
    {
        // A gesture on a canvas.
        MethodPatch patch(QStringLiteral("RDOCanvasView"), "magnifyWithEvent:", recorder(QVariant()));
        auto window = std::make_shared<Window>();
        auto* canvas = window->addControl(std::make_unique<Sketch>());
        canvas->setFrame(0, 0, 50, 50);
        window->Show();
        // A two-finger zoom by 0.25 at (4, 5), inside the canvas of 50 by 50. sendEvent delivers
        // it before returning, so the list can be checked straight after.
        QNativeGestureEvent zoom(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(4, 5),
                                 QPointF(4, 5), QPointF(4, 5), 0.25, {}, 0);
        QApplication::sendEvent(canvas->widget(), &zoom);
        EXPECT_EQ(asked, QList<QByteArray>{"magnifyWithEvent:"});
    }
}

// The canvas only supplies the item and the window only the handler; the shared name "EditCopy"
// joins them.
TEST_F(WiringTest, AContextualClickIsAskedOfTheServiceAsItsViewsContextualMenu)
{
    auto window = std::make_shared<Window>();
    QStringList handled;
    window->menuHandlers().add(QStringLiteral("EditCopy"), [&](MenuItem&) {
        handled << QStringLiteral("window");
        return true;
    });
    auto* canvas = window->addControl(std::make_unique<Sketch>());
    canvas->setFrame(10, 10, 100, 60);
    canvas->ConstructContextualMenu.attach([](kx::ui::Control&, MenuItem& base, int, int) {
        addItem(&base, "EditCopy", "&Copy");
        return true;
    });
    window->Show();

    // Queued before the click, since the menu is asked for and answered inside sendEvent. The
    // choice is matched without the mnemonic: "Copy" finds "&Copy".
    interaction().pick(QStringLiteral("Copy"));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(12, 8), canvas->widget()->mapToGlobal(QPoint(12, 8)));
    QApplication::sendEvent(canvas->widget(), &click);
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& question = interaction().questions().first();
    EXPECT_EQ(question.kind, kxtest::ScriptedInteraction::Question::Kind::ContextMenu);
    EXPECT_EQ(question.parent, canvas->widget());
    // The location is in the canvas's own coordinates, not the window's, where the canvas starts
    // at (10, 10).
    EXPECT_EQ(question.location, QPoint(12, 8));
    EXPECT_EQ(handled, QStringList{"window"}) << "the chosen copy of a command reaches the window once";
}

// The style, font and palette belong to QApplication and outlive a single test, so this checks
// what making the application object left there and then what a second installation does.
TEST_F(WiringTest, TheApplicationInstallsTheLookOnce)
{
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr) << "Fusion, with the indicators drawn for dark windows";
    EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(kx::ui::Theme::kFontFamily));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), kx::ui::Theme::instance().palette().color(QPalette::Window));
    // Installed again (the fixture does it for each test's home folder), the
    // look reads the theme and leaves what the program set since alone.
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(11);
    QApplication::setFont(mono);
    kx::ui::installLook(*qApp);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Liberation Mono"));
    // The font holds for the whole program, so the system font is put back for later tests.
    QApplication::setFont(kx::ui::Theme::font(kx::ui::FontRole::System));
}

} // namespace
