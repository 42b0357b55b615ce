// The toolbar: items made by identifier through the delegate (also when code
// has replaced the delegate's methods), inserting and removing at an index,
// item views replaced at run time, the inset of a full-size-content window,
// the buttons' actions, and a look at a window with a toolbar.

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarBand.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace kx::ui;
using kx::ns::Handle;
using kx::ns::handleFromValue;
using kx::ns::handleValue;
using kx::ns::sendMessage;

namespace {

const QByteArray kItemSelector = "toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:";
const QByteArray kKeptSelector = "oldtoolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:";
const QByteArray kWillAddSelector = "toolbarWillAddItem:";

Handle addressOf(const QObject* object)
{
    return reinterpret_cast<std::uintptr_t>(object);
}

// A window with a toolbar of the buttons given, attached; the window is
// registered as a native window so its "toolbar" message can be asked.
struct ToolbarWindow {
    explicit ToolbarWindow(const QList<std::pair<QString, ToolbarButton::Style>>& buttons, bool fullSize = false)
        : fullSizeContent(fullSize)
    {
        host.resize(640, 200);
        host.setCentralWidget(new QWidget);
        kx::ns::NativeHandles::add(addressOf(&host), kx::ns::Class::registerClass(QStringLiteral("RDOWindow"), kx::ns::Class::NSObject()));
        for (const auto& [caption, style] : buttons)
            toolbar.Append(std::make_unique<ToolbarButton>(caption, style));
        toolbar.attach(&host, addressOf(&host), [this] { return fullSizeContent; });
    }
    ~ToolbarWindow() { kx::ns::NativeHandles::remove(addressOf(&host)); }

    QStringList labels() const
    {
        QStringList result;
        for (const auto& item : toolbar.nativeToolbar()->items())
            result << (item->isSpace() ? item->itemIdentifier() : item->label());
        return result;
    }
    ToolbarBand* band() const { return static_cast<ToolbarBand*>(toolbar.band()); }

    bool fullSizeContent;
    QMainWindow host;
    Toolbar toolbar;
};

const QString Flexible = QStringLiteral("NSToolbarFlexibleSpaceItem");

} // namespace

class ToolbarTest : public kxtest::GuiTest {};

TEST_F(ToolbarTest, ItemsAreMadeByIdentifierThroughAReplacedDelegateMethod)
{
    // The delegate class keeps the method this test adds, and the replaced
    // one, for the process: run in a process of its own.
    if (kxtest::ranAgainWith({}))
        return;
    // Patch the framework's delegate class as an application does at start-up:
    // keep its item method under another selector, replace it and the will-add notice.
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOToolbarDelegate"));
    ASSERT_TRUE(cls);
    const auto framework = cls->instanceMethod(kItemSelector);
    ASSERT_TRUE(framework);
    ASSERT_TRUE(cls->addMethod(kKeptSelector, framework->implementation, "@@:@@c"));

    QStringList asked;
    QList<Handle> added;
    QList<Handle> toolbarsOfAdded;
    QLineEdit searchField;
    kx::ns::NativeHandles::add(addressOf(&searchField), kx::ns::Class::registerClass(QStringLiteral("NSSearchField"), kx::ns::Class::NSObject()));
    const kx::ns::Implementation previousItem = cls->replaceMethod(
        kItemSelector,
        [&](Handle receiver, const QByteArray&, const QVariantList& args) -> QVariant {
            const QString identifier = args.value(1).toString();
            asked << identifier + (args.value(2).toBool() ? QStringLiteral(" (insert)") : QString());
            if (identifier == QLatin1String("com.tarnwell.searchItem")) {
                const kx::ns::Class* itemClass = kx::ns::Class::named(QStringLiteral("NSToolbarItem"));
                const Handle item = handleFromValue(sendMessage(handleFromValue(sendMessage(itemClass, "alloc")),
                                                                "initWithItemIdentifier:", {identifier}));
                sendMessage(item, "setLabel:", {QStringLiteral("Search")});
                sendMessage(item, "setView:", {handleValue(addressOf(&searchField))});
                sendMessage(item, "autorelease");
                return handleValue(item);
            }
            if (kx::ns::respondsToSelector(receiver, kKeptSelector))
                return sendMessage(receiver, kKeptSelector, args);
            return {};
        },
        "@@:@@c");
    EXPECT_TRUE(previousItem); // the framework's own, kept above
    const kx::ns::Implementation previousWillAdd = cls->replaceMethod(kWillAddSelector, [&](Handle, const QByteArray&, const QVariantList& args) -> QVariant {
        const Handle item = handleFromValue(args.value(0).toMap().value(QStringLiteral("userInfo")).toMap().value(QStringLiteral("item")));
        added << item;
        toolbarsOfAdded << handleFromValue(sendMessage(item, "toolbar"));
        return {};
    }, "v@:@");

    ToolbarWindow window({{QStringLiteral("Add"), ToolbarButton::Style::PushButton},
                          {QStringLiteral("Untitled"), ToolbarButton::Style::FlexibleSpace},
                          {QStringLiteral("Mode"), ToolbarButton::Style::PushButton}});
    window.host.show();
    QApplication::processEvents();
    NativeToolbar* native = window.toolbar.nativeToolbar();
    // The framework's items went through the replaced method and were kept by call-through.
    EXPECT_EQ(window.labels(), (QStringList{"Add", Flexible, "Mode"}));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(1), Flexible + QStringLiteral(" (insert)"));
    EXPECT_EQ(added.size(), 3);
    EXPECT_EQ(toolbarsOfAdded, QList<Handle>(3, native->handle()));

    // Code holding the window's native toolbar inserts an item by identifier.
    const Handle toolbarHandle = handleFromValue(sendMessage(addressOf(&window.host), "toolbar"));
    ASSERT_EQ(toolbarHandle, native->handle());
    sendMessage(toolbarHandle, "insertItemWithItemIdentifier:atIndex:", {QStringLiteral("com.tarnwell.searchItem"), 1});
    EXPECT_EQ(window.labels(), (QStringList{"Add", "Search", Flexible, "Mode"}));
    ToolbarItem* search = native->itemAt(1);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->itemIdentifier(), QStringLiteral("com.tarnwell.searchItem"));
    EXPECT_EQ(added.last(), search->handle());
    EXPECT_EQ(search->view(), &searchField);
    // The toolbar holds the item: it outlives the autorelease once the loop comes round.
    QApplication::processEvents();
    EXPECT_EQ(kx::ns::NativeHandles::classOf(search->handle()), ToolbarItem::nativeClass());
    EXPECT_EQ(search->retainCount(), 1);
    // The band shows the field between "Add" and the space.
    QWidget* cell = window.band()->widgetOfItem(search);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isAncestorOf(&searchField));
    EXPECT_LT(window.band()->widgetOfItem(native->itemAt(0))->x(), cell->x());

    // An identifier nobody makes adds nothing and tells nobody.
    sendMessage(toolbarHandle, "insertItemWithItemIdentifier:atIndex:", {QStringLiteral("unknown"), 0});
    EXPECT_EQ(native->count(), 4);
    EXPECT_EQ(added.size(), 4);

    // Removing the item gives the field back to its owner.
    sendMessage(toolbarHandle, "removeItemAtIndex:", {1});
    EXPECT_EQ(window.labels(), (QStringList{"Add", Flexible, "Mode"}));
    window.band()->rebuild();
    EXPECT_EQ(searchField.parentWidget(), nullptr);
    kx::ns::NativeHandles::remove(addressOf(&searchField));

    // The patch refers to this test's locals: put the framework's methods back.
    cls->replaceMethod(kItemSelector, previousItem);
    cls->replaceMethod(kWillAddSelector, previousWillAdd);
}

TEST_F(ToolbarTest, InsertAndRemoveAtAnIndex)
{
    struct Row {
        const char* what;
        QString identifier;
        int index;
        QStringList expected;
    };
    const QString Space = QStringLiteral("NSToolbarSpaceItem");
    const QString Separator = QStringLiteral("NSToolbarSeparatorItem");
    const Row rows[] = {
        {"front", Space, 0, {Space, "One", "Two"}},
        {"middle", Separator, 1, {"One", Separator, "Two"}},
        {"end", Flexible, 2, {"One", "Two", Flexible}},
        {"past the end", Space, 3, {"One", "Two"}},
        {"negative", Space, -1, {"One", "Two"}},
        {"no such item", QStringLiteral("nothing"), 0, {"One", "Two"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ToolbarWindow window({{QStringLiteral("One"), ToolbarButton::Style::PushButton},
                              {QStringLiteral("Two"), ToolbarButton::Style::PushButton}});
        window.toolbar.nativeToolbar()->insertItemWithItemIdentifier(row.identifier, row.index);
        EXPECT_EQ(window.labels(), row.expected);
    }

    // The framework's buttons: Insert at a place, Remove drops button and item.
    ToolbarWindow window({{QStringLiteral("One"), ToolbarButton::Style::PushButton},
                          {QStringLiteral("Two"), ToolbarButton::Style::PushButton}});
    ToolbarButton* spacer = window.toolbar.Insert(std::make_unique<ToolbarButton>(QStringLiteral(" ")), 0);
    EXPECT_EQ(window.labels(), (QStringList{" ", "One", "Two"}));
    EXPECT_EQ(window.toolbar.Item(0), spacer);
    // The first native item is the spacer's, as code reads it through "items".
    const QVariantList items = sendMessage(window.toolbar.handle(), "items").toList();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(handleFromValue(items.first()), spacer->item()->handle());
    window.toolbar.Remove(1);
    EXPECT_EQ(window.labels(), (QStringList{" ", "Two"}));
    EXPECT_EQ(window.toolbar.Count(), 2);
    window.toolbar.Remove(5);
    window.toolbar.nativeToolbar()->removeItemAtIndex(-1);
    EXPECT_EQ(window.labels(), (QStringList{" ", "Two"}));
    // A caption changed later reaches the item.
    spacer->setCaption(QStringLiteral("Spacer"));
    EXPECT_EQ(window.labels(), (QStringList{"Spacer", "Two"}));
}

TEST_F(ToolbarTest, ItemsStartEightyPointsInInAFullSizeContentWindow)
{
    ToolbarWindow window({{QStringLiteral("Process"), ToolbarButton::Style::PushButton},
                          {QStringLiteral("Help"), ToolbarButton::Style::PushButton}});
    window.host.show();
    QApplication::processEvents();
    ToolbarItem* first = window.toolbar.nativeToolbar()->itemAt(0);
    QWidget* firstWidget = window.band()->widgetOfItem(first);
    ASSERT_TRUE(firstWidget);
    const int plainX = firstWidget->mapTo(&window.host, QPoint(0, 0)).x();
    EXPECT_EQ(window.toolbar.leadingInset(), 0);
    EXPECT_LT(plainX, 20);

    // The window's content now runs under its title bar: the band follows when it next draws.
    window.fullSizeContent = true;
    EXPECT_EQ(window.toolbar.leadingInset(), Toolbar::WindowButtonsInset);
    window.band()->repaint();
    firstWidget = window.band()->widgetOfItem(first);
    EXPECT_EQ(window.band()->currentInset(), 80);
    EXPECT_EQ(firstWidget->mapTo(&window.host, QPoint(0, 0)).x(), plainX + 80);

    // Built afresh, the inset is there from the start.
    ToolbarWindow fullSize({{QStringLiteral("Process"), ToolbarButton::Style::PushButton}}, true);
    fullSize.host.show();
    QApplication::processEvents();
    QWidget* widget = fullSize.band()->widgetOfItem(fullSize.toolbar.nativeToolbar()->itemAt(0));
    EXPECT_EQ(widget->mapTo(&fullSize.host, QPoint(0, 0)).x(), plainX + 80);
}

TEST_F(ToolbarTest, ItemViewsAreReplacedAtRunTimeAndGoBackToTheirOwners)
{
    ToolbarWindow window({{QStringLiteral("Process"), ToolbarButton::Style::PushButton},
                          {QStringLiteral("Untitled"), ToolbarButton::Style::FlexibleSpace},
                          {QStringLiteral("Help"), ToolbarButton::Style::PushButton}});
    // A control's widget lies outside the content until it becomes an item's view.
    QWidget* content = window.host.centralWidget();
    auto* popup = new QComboBox(content);
    popup->addItem(QStringLiteral("Process"));
    popup->setGeometry(234, -68, 100, 24);
    const Handle popupHandle = addressOf(popup);
    kx::ns::NativeHandles::add(popupHandle, kx::ns::Class::registerClass(QStringLiteral("NSPopUpButton"), kx::ns::Class::NSObject()));
    window.host.show();
    QApplication::processEvents();

    // As the bridge puts a view into item 0: the view, then sizes of its bounds plus 5 by 2.
    const Handle toolbar = window.toolbar.handle();
    const Handle item = handleFromValue(sendMessage(toolbar, "items").toList().value(0));
    sendMessage(item, "setView:", {handleValue(popupHandle)});
    sendMessage(item, "setMinSize:", {QSizeF(105, 26)});
    sendMessage(item, "setMaxSize:", {QSizeF(105, 26)});
    EXPECT_EQ(sendMessage(item, "view"), handleValue(popupHandle));
    EXPECT_EQ(sendMessage(item, "minSize").toSizeF(), QSizeF(105, 26));
    ToolbarItem* processItem = ToolbarItem::fromHandle(item);
    QWidget* cell = window.band()->widgetOfItem(processItem);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isAncestorOf(popup));
    EXPECT_EQ(popup->parentWidget()->size(), QSize(105, 26));
    EXPECT_EQ(popup->size(), QSize(100, 24));

    // Another view takes its place; the first goes back where it was.
    auto* field = new QLineEdit(content);
    field->setGeometry(10, -40, 80, 22);
    kx::ns::NativeHandles::add(addressOf(field), kx::ns::Class::named(QStringLiteral("NSPopUpButton")));
    sendMessage(item, "setView:", {handleValue(addressOf(field))});
    cell = window.band()->widgetOfItem(processItem);
    EXPECT_TRUE(cell->isAncestorOf(field));
    EXPECT_EQ(popup->parentWidget(), content);
    EXPECT_EQ(popup->geometry(), QRect(234, -68, 100, 24));

    // A handle that is no live widget clears the view: the item is a button again.
    sendMessage(item, "setView:", {handleValue(0x1234)});
    EXPECT_EQ(processItem->view(), nullptr);
    window.band()->widgetOfItem(processItem);
    EXPECT_EQ(field->parentWidget(), content);
    sendMessage(item, "setView:", {handleValue(addressOf(field))});
    window.band()->widgetOfItem(processItem);

    // A view deleted by its owner leaves the item without one.
    delete field;
    EXPECT_EQ(processItem->view(), nullptr);
    EXPECT_TRUE(window.band()->widgetOfItem(processItem));
    kx::ns::NativeHandles::remove(popupHandle);
}

TEST_F(ToolbarTest, ViewsSurviveTheToolbar)
{
    QMainWindow host;
    QWidget content;
    auto* popup = new QComboBox(&content);
    popup->setGeometry(5, 6, 90, 20);
    {
        Toolbar toolbar;
        toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Add")));
        toolbar.attach(&host);
        toolbar.nativeToolbar()->itemAt(0)->setView(popup);
        toolbar.refresh();
        EXPECT_NE(popup->parentWidget(), &content);
    }
    EXPECT_EQ(popup->parentWidget(), &content);
    EXPECT_EQ(popup->geometry(), QRect(5, 6, 90, 20));
}

TEST_F(ToolbarTest, PressingAButtonRaisesItsActionThenTheToolbars)
{
    ToolbarWindow window({{QStringLiteral("Process"), ToolbarButton::Style::PushButton},
                          {QStringLiteral("Sidebar"), ToolbarButton::Style::ToggleButton}});
    QStringList raised;
    ToolbarButton* process = window.toolbar.Item(0);
    ToolbarButton* sidebar = window.toolbar.Item(1);
    process->Action.attach([&](ToolbarButton& b) { raised << QStringLiteral("button ") + b.caption(); });
    window.toolbar.Action.attach([&](Toolbar&, ToolbarButton& b) { raised << QStringLiteral("toolbar ") + b.caption(); });
    window.host.show();
    QApplication::processEvents();

    auto click = [&](ToolbarButton* button) {
        auto* widget = qobject_cast<QToolButton*>(window.band()->widgetOfItem(button->item()));
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
    };
    click(process);
    EXPECT_EQ(raised, (QStringList{"button Process", "toolbar Process"}));

    // A toggle flips before its action; the band shows the new state.
    click(sidebar);
    EXPECT_TRUE(sidebar->pushed());
    QApplication::processEvents();
    EXPECT_TRUE(qobject_cast<QToolButton*>(window.band()->widgetOfItem(sidebar->item()))->isChecked());

    // Disabled: the button shows so and nothing is raised, also when code presses it.
    raised.clear();
    process->setEnabled(false);
    EXPECT_FALSE(window.band()->widgetOfItem(process->item())->isEnabled());
    click(process);
    process->Push();
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_FALSE(sendMessage(process->item()->handle(), "isEnabled").toBool());

    // A failing handler of a click goes to the application, not through Qt.
    Application app;
    QStringList unhandled;
    app.UnhandledException.attach([&](Application&, const kx::RuntimeException& error) {
        unhandled << error.message();
        return true;
    });
    sidebar->Action.attach([](ToolbarButton&) { throw kx::IOException(QStringLiteral("action failed")); });
    click(sidebar);
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("action failed")});

    // The display mode decides what a button shows.
    sendMessage(window.toolbar.handle(), "setDisplayMode:", {int(NativeToolbar::IconOnly)});
    EXPECT_EQ(qobject_cast<QToolButton*>(window.band()->widgetOfItem(sidebar->item()))->toolButtonStyle(), Qt::ToolButtonIconOnly);
    sendMessage(window.toolbar.handle(), "setSizeMode:", {int(NativeToolbar::Small)});
    EXPECT_EQ(sendMessage(window.toolbar.handle(), "sizeMode").toInt(), int(NativeToolbar::Small));
    window.band()->widgetOfItem(sidebar->item());
    EXPECT_EQ(window.band()->iconSize(), QSize(16, 16));
}

TEST_F(ToolbarTest, AFrameworkWindowCarriesTheToolbar)
{
    auto window = std::make_shared<Window>();
    window->setTitle(QStringLiteral("Untitled"));
    window->setBounds(100, 100, 640, 240);
    Toolbar toolbar(QStringLiteral("scriptEditorToolbar"));
    QStyle* style = QApplication::style();
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Process")));
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Untitled"), ToolbarButton::Style::FlexibleSpace));
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Sidebar"), ToolbarButton::Style::ToggleButton));
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Untitled"), ToolbarButton::Style::Separator));
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Help")));
    toolbar.Item(2)->setIcon(style->standardIcon(QStyle::SP_FileDialogListView));
    toolbar.Item(2)->setPushed(true);
    // Qt's own help icon has no art in this style; the catalogue's symbol does.
    toolbar.Item(4)->setIcon(kx::ui::ImageCatalogue::symbol(QStringLiteral("questionmark.circle")).icon());
    int opened = 0;
    toolbar.Open.attach([&](Toolbar&) { ++opened; });
    toolbar.attach(*window);
    EXPECT_EQ(opened, 1);
    toolbar.attach(*window); // once only
    EXPECT_EQ(opened, 1);

    // The window's native side answers its toolbar.
    EXPECT_EQ(handleFromValue(sendMessage(window->handle(), "toolbar")), toolbar.handle());
    EXPECT_EQ(Toolbar::ofWindow(window->handle()), toolbar.nativeToolbar());

    // A pull-down control becomes the view of the first item, as a window puts its controls there.
    auto* popup = new QComboBox(window->contentWidget());
    popup->addItems({QStringLiteral("Wrap"), QStringLiteral("Pack")});
    popup->setGeometry(0, -60, 100, 24);
    ToolbarItem* process = toolbar.Item(0)->item();
    process->setView(popup);
    process->setMinSize(QSizeF(105, 26));
    process->setMaxSize(QSizeF(105, 26));
    window->Show();
    QApplication::processEvents();
    // The content keeps its size under the band.
    EXPECT_EQ(window->contentWidget()->size(), QSize(640, 240));
    auto* band = static_cast<ToolbarBand*>(toolbar.band());
    const int plainX = band->widgetOfItem(process)->mapTo(window->widget(), QPoint(0, 0)).x();

    // The content runs under the title bar: the items move 80 points in.
    window->setStyleMask(window->styleMask() | Window::FullSizeContentViewMask);
    toolbar.refresh();
    QApplication::processEvents();
    EXPECT_EQ(band->widgetOfItem(process)->mapTo(window->widget(), QPoint(0, 0)).x(), plainX + 80);

    const QImage image = screenshot(window->widget(), QStringLiteral("toolbar-window"));
    EXPECT_EQ(image.size(), window->widget()->size() * window->widget()->devicePixelRatio());
    EXPECT_TRUE(hasContent(image));
    // Left of the inset the band is empty where the window buttons sit: each
    // row there is one colour (the band's background runs top to bottom).
    const int bandTop = band->mapTo(window->widget(), QPoint(0, 0)).y();
    for (int y = bandTop; y < bandTop + band->height(); ++y)
        EXPECT_FALSE(hasContent(image.copy(0, y, 70, 1))) << "row " << y;
    window->Close();
}

// A band that grows or shrinks after the window shows (a control becomes an
// item's view, the band is emptied) moves the window's edge, not the
// content's: what is laid out to the content's bottom edge stays on screen.
TEST_F(ToolbarTest, TheContentKeepsItsSizeWhenTheBandChangesHeight)
{
    auto window = std::make_shared<Window>();
    window->setTitle(QStringLiteral("Untitled"));
    window->setBounds(100, 100, 640, 240);
    Toolbar toolbar(QStringLiteral("grows"));
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("View")));
    toolbar.attach(*window);
    window->Show();
    QApplication::processEvents();
    ASSERT_EQ(window->contentWidget()->size(), QSize(640, 240));
    const int outer = window->widget()->height();

    auto* tall = new QWidget(window->contentWidget());
    tall->setGeometry(0, -80, 120, 60);
    ToolbarItem* item = toolbar.Item(0)->item();
    item->setView(tall);
    item->setMinSize(QSizeF(120, 60));
    item->setMaxSize(QSizeF(120, 60));
    toolbar.refresh();
    QApplication::processEvents();
    ASSERT_GT(window->widget()->height() - window->contentWidget()->height(), outer - 240) << "the band grew";
    EXPECT_EQ(window->contentWidget()->size(), QSize(640, 240));
    EXPECT_EQ(window->contentRect().size(), QSizeF(640, 240));
    window->Close();
}

TEST_F(ToolbarTest, AClosedWindowNoLongerAnswersTheToolbar)
{
    Toolbar toolbar;
    Handle handle = 0;
    {
        QMainWindow host;
        handle = addressOf(&host);
        kx::ns::NativeHandles::add(handle, kx::ns::Class::registerClass(QStringLiteral("RDOWindow"), kx::ns::Class::NSObject()));
        toolbar.attach(&host, handle);
        EXPECT_EQ(Toolbar::ofWindow(handle), toolbar.nativeToolbar());
        kx::ns::NativeHandles::remove(handle);
    }
    EXPECT_EQ(Toolbar::ofWindow(handle), nullptr);
    EXPECT_EQ(toolbar.band(), nullptr);
    // The toolbar's own model goes on without its band.
    toolbar.Append(std::make_unique<ToolbarButton>(QStringLiteral("Later")));
    EXPECT_EQ(toolbar.nativeToolbar()->count(), 1);
}
