// The patched toolbar delegate: requests of registered toolbars reach the
// control's events, every other toolbar keeps the framework's answer; and the
// search toolbar item on systems with and without its class.
#include "app/controls/chrome/NSSearchToolbarItem.h"
#include "app/controls/chrome/RadoToolbarDelegate.h"

#include "app/controls/wrappers/NSSearchField.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/menus/SearchToolbarItem.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarBand.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using kx::ns::Handle;
using kx::ui::Toolbar;
using kx::ui::ToolbarButton;
using kx::ui::ToolbarItem;

// Patches the delegate class once per test, then drives a toolbar of two buttons through the same
// message the toolbar itself would send. A window holding the control sends item requests to that
// control's events, while a window without it gets the framework's items. The host helper builds
// both kinds, and ask() sends this selector to the delegate and returns the raw handle, where 0
// means no item. Closing the window ends the control's part, so handlers and raw pointers matter
// only while the window is open.
const QByteArray kItem = QByteArrayLiteral("toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:");

class RadoToolbarDelegateTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        // The base set-up comes first because it installs the AppKit runtime whose delegate class
        // is patched here.
        RadoToolbarDelegate::hack();
    }

    // The window owns the control, so the delegate pointer is borrowed and stays null for a host
    // without one. Members go in reverse order, so the toolbar is destroyed before this reference
    // to the window.
    struct Host {
        std::shared_ptr<kx::ui::Window> window;
        std::unique_ptr<Toolbar> toolbar;
        RadoToolbarDelegate* delegate = nullptr;
    };
    // A shown window with a toolbar of two buttons, with or without the control.
    Host host(bool withControl, const std::function<void(kx::ui::Window&)>& before = {})
    {
        Host made;
        made.window = window();
        made.toolbar = std::make_unique<Toolbar>(QStringLiteral("chromeToolbar"));
        made.toolbar->Append(std::make_unique<ToolbarButton>(QStringLiteral("Process")));
        made.toolbar->Append(std::make_unique<ToolbarButton>(QStringLiteral("Help")));
        made.toolbar->attach(*made.window);
        if (withControl)
            made.delegate = made.window->addControl(std::make_unique<RadoToolbarDelegate>());
        // The hook runs after the toolbar is attached and before the window shows, so controls it
        // adds are already in place when the window opens.
        if (before)
            before(*made.window);
        made.window->Show();
        return made;
    }
    // What the toolbar's delegate answers for an identifier, as the toolbar asks.
    static Handle ask(const Host& h, const QString& identifier, bool flag = true)
    {
        // The arguments follow the method's signature: the toolbar, the identifier, then the
        // inserted flag.
        return kx::ns::handleFromValue(kx::ns::sendMessage(h.toolbar->delegate()->handle(), kItem,
                                                           {kx::ns::handleValue(h.toolbar->handle()), identifier, flag}));
    }
};

TEST_F(RadoToolbarDelegateTest, TheFrameworksAnswerStaysReachableAfterPatchingTwice)
{
    // SetUp has patched the class already, so this is the second time. If the patch saved the
    // current method again, the kept selector would lead to the patched method instead of the
    // framework's.
    RadoToolbarDelegate::hack();
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOToolbarDelegate"));
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->instancesRespondToSelector("oldtoolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:"));
    // In the runtime's type encoding this is an object returned, then self, the selector, two
    // object arguments and a char for the flag. The notice below returns nothing and takes one
    // object.
    EXPECT_EQ(cls->instanceMethod(kItem)->types, QByteArray("@@:@@c"));
    EXPECT_EQ(cls->instanceMethod("toolbarWillAddItem:")->types, QByteArray("v@:@"));

    // A toolbar without the control: its buttons' items are the framework's,
    // also through the kept selector (a second patch did not overwrite it).
    Host plain = host(false);
    const QString process = plain.toolbar->Item(0)->itemIdentifier();
    const Handle item = ask(plain, process);
    ASSERT_NE(item, 0u);
    EXPECT_EQ(ToolbarItem::fromHandle(item)->label(), QStringLiteral("Process"));
    const Handle kept = kx::ns::handleFromValue(kx::ns::sendMessage(plain.toolbar->delegate()->handle(), "oldtoolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:",
                                                                    {kx::ns::handleValue(plain.toolbar->handle()), process, true}));
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(plain.toolbar->nativeToolbar()->count(), 2);
}

TEST_F(RadoToolbarDelegateTest, RegisteredToolbarsAskTheControlUntilTheWindowCloses)
{
    Host h = host(true);
    EXPECT_TRUE(h.delegate->Ready());
    EXPECT_EQ(Handle(h.delegate->toolbarHandle()), h.toolbar->handle());

    QStringList asked;
    QList<std::int64_t> added;
    // Held outside the handler, so this wrapper outlives the call that creates it; the last test
    // covers a wrapper that does not.
    std::unique_ptr<NSSearchToolbarItem> search;
    h.delegate->itemForIdentifier.attach([&](RadoToolbarDelegate&, const QString& identifier, bool flag) -> std::int64_t {
        asked << identifier + (flag ? QStringLiteral(" inserted") : QStringLiteral(" asked"));
        if (identifier != QLatin1String("com.tarnwell.searchItem"))
            return 0;
        search = std::make_unique<NSSearchToolbarItem>(identifier, QStringLiteral("Search"));
        return std::int64_t(search->itemHandle());
    });
    h.delegate->willAddItem.attach([&](RadoToolbarDelegate&, std::int64_t item) { added << item; });

    // The toolbar has two buttons at 0 and 1, so index 2 appends. The insertion asks the item
    // event with the flag set and then reports the new item through willAddItem, which is why both
    // lists have an entry afterwards.
    h.delegate->insertItemWithItemIdentifier(QStringLiteral("com.tarnwell.searchItem"), 2);
    ASSERT_EQ(h.toolbar->nativeToolbar()->count(), 3);
    ToolbarItem* inserted = h.toolbar->nativeToolbar()->itemAt(2);
    EXPECT_EQ(inserted->itemIdentifier(), QStringLiteral("com.tarnwell.searchItem"));
    EXPECT_EQ(added, QList<std::int64_t>{std::int64_t(inserted->handle())});

    // A handler answering 0 leaves the toolbar without the item, even one the
    // framework could make; the flag passes through unchanged.
    const QString process = h.toolbar->Item(0)->itemIdentifier();
    EXPECT_EQ(ask(h, process, false), 0u);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("com.tarnwell.searchItem inserted"), process + QStringLiteral(" asked")}));

    // Closed: the toolbar's requests go to the framework again, notices to nobody.
    h.window->Close();
    QApplication::processEvents();
    // Emptied so that any entry found below can only come from a request made after the close.
    asked.clear();
    EXPECT_NE(ask(h, process), 0u);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(RadoToolbarDelegateTest, AHostWithoutTheEventGetsNoItems)
{
    Host h = host(true);
    // No handler is attached here, and that counts as an answer of 0: the framework's item for the
    // Process button is not used as a fallback while the control is registered.
    EXPECT_FALSE(h.delegate->isEventImplemented(QStringLiteral("itemForIdentifier")));
    EXPECT_EQ(ask(h, h.toolbar->Item(0)->itemIdentifier()), 0u);
    h.delegate->insertItemWithItemIdentifier(QStringLiteral("com.tarnwell.searchItem"), 0);
    EXPECT_EQ(h.toolbar->nativeToolbar()->count(), 2);
}

TEST_F(RadoToolbarDelegateTest, TheSearchItemFollowsTheSystemAndOutlivesItsWrapper)
{
    struct Case {
        const char* system;
        const char* itemClass;
        bool searchField;
    };
    // 10.15 lies below the 10.16 threshold of the Big Sur flag and gets a plain item; 14.5 lies
    // above it and gets the search class.
    const Case cases[] = {{"10.15", "NSToolbarItem", false}, {"14.5", "NSSearchToolbarItem", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // The version has to be set before the host is built and the item is made, since the
        // item's class depends on it.
        system(c.system);
        NSSearchField* field = nullptr;
        Host h = host(true, [&](kx::ui::Window& w) {
            // The window owns the field; the pointer is only borrowed and is used until the window
            // closes at the end of the pass.
            field = w.addControl(std::make_unique<NSSearchField>());
            field->setFrame(10, 10, 160, 22);
        });
        ASSERT_NE(field->NSSearchFieldHandle(), 0);
        h.delegate->itemForIdentifier.attach([&](RadoToolbarDelegate&, const QString& identifier, bool) -> std::int64_t {
            // A local wrapper, destroyed as the handler returns. Only the handle's number leaves,
            // so the item must survive on references held elsewhere.
            NSSearchToolbarItem item(identifier, QStringLiteral("Search"));
            EXPECT_EQ(item.label(), QStringLiteral("Search"));
            item.searchField(Handle(field->NSSearchFieldHandle()));
            return std::int64_t(item.itemHandle());
        });
        h.delegate->insertItemWithItemIdentifier(QStringLiteral("com.tarnwell.searchItem"), 2);
        // The wrapper has gone and the pool has drained: the toolbar's reference keeps it.
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(h.toolbar->nativeToolbar()->count(), 3);
        ToolbarItem* item = h.toolbar->nativeToolbar()->itemAt(2);
        EXPECT_EQ(kx::ns::NativeHandles::classOf(item->handle())->name(), QLatin1String(c.itemClass));
        EXPECT_EQ(item->label(), QStringLiteral("Search"));
        // Both systems show the same field as the item's view; only the newer class also offers it
        // as its search field, so that check is skipped when the cast gives null.
        EXPECT_EQ(Handle(quintptr(item->view())), Handle(field->NSSearchFieldHandle()));
        auto* searchItem = dynamic_cast<kx::ui::SearchToolbarItem*>(item);
        EXPECT_EQ(searchItem != nullptr, c.searchField);
        if (searchItem) {
            EXPECT_EQ(searchItem->searchField(), Handle(field->NSSearchFieldHandle()));
        }
        // The band shows the field as the item.
        auto* band = static_cast<kx::ui::ToolbarBand*>(h.toolbar->band());
        EXPECT_NE(band->widgetOfItem(item), nullptr);
        h.window->Close();
    }
}

} // namespace
